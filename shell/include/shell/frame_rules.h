#pragma once
// The rules a back end's web-process side applies to each frame before the frame's own scripts
// run, where the engine answers a frame without asking the UI process: which frames get no
// dialog, print or new window and what they get instead, which documents speak for no address,
// the words of the page channel's own refusals, and how long and how large a navigation
// question to the UI process may be. Header-only: the web-process module links no core.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace shell {

// A main-frame request waits at most this long for the UI process's answer, then is stopped; a
// question whose addresses are larger is stopped without being asked.
inline constexpr std::chrono::milliseconds NAVIGATION_QUESTION_TIMEOUT{10000};
inline constexpr std::size_t MAX_NAVIGATION_QUESTION_URL_BYTES = 4 * 1024 * 1024;

// A frame whose document is of another origin than the main document's (an opaque one, a
// sandboxed frame's, included) gets no dialog, print or new window. `main_origin` empty: no
// main document yet, which is nobody's.
inline bool frame_is_quieted(std::string_view main_origin, std::string_view frame_origin) {
    return main_origin.empty() || frame_origin == "null" || frame_origin != main_origin;
}

// A web document whose origin is opaque (sandboxed) is of no origin, whatever its address: it
// speaks for none.
inline bool is_sandboxed_document(std::string_view scheme, std::string_view origin) {
    return (scheme == "https" || scheme == "http") && origin == "null";
}

// The page channel's own replies, before anything reaches the UI process.
inline constexpr char NOT_A_STRING_REPLY[] =
    R"({"ok":false,"error":"the message must be a string"})";
inline constexpr char NOT_TEXT_REPLY[] =
    R"({"ok":false,"error":"the message is too large or not text"})";
// Its rejections (the promise fails with an Error).
inline constexpr char DOCUMENT_GONE[] = "this document can no longer reach the native side";
inline constexpr char NO_ANSWER[] = "the native side did not answer";
inline constexpr char UNREADABLE_ANSWER[] = "unreadable reply from the native side";

// What a quieted frame's alert, confirm, prompt, print and open answer: what a blocked dialog
// or pop-up answers. The originals stay out of the frame's reach: own properties of its window
// that it cannot redefine, document.open's three-argument form (a window.open) and form.submit
// refused on the prototypes, and listeners of its window that run before any of its own.
inline constexpr char QUIET_FRAME_SCRIPT[] = R"js((function (g) {
  var apply = Reflect.apply, define = Object.defineProperty;
  var answers = {alert: undefined, confirm: false, prompt: null, print: undefined, open: null};
  Object.keys(answers).forEach(function (name) {
    var answer = answers[name];
    define(g, name, {value: function () { return answer; }, writable: false,
                     configurable: false, enumerable: true});
  });
  var open = Document.prototype.open;
  define(Document.prototype, 'open', {writable: false, configurable: false, enumerable: true,
    value: function () { return arguments.length > 2 ? null : apply(open, this, arguments); }});
  // Links and forms aimed at another browsing context (a new window, unless it names a frame)
  // and clicks that ask for a new window are stopped too; the page's later changes to these
  // prototypes cannot reach the functions kept here.
  function getter(type, name) { return Object.getOwnPropertyDescriptor(type.prototype, name).get; }
  var attribute = Element.prototype.getAttribute, closest = Element.prototype.closest;
  var stop = Event.prototype.preventDefault, eventTarget = getter(Event, 'target');
  var submitter = getter(SubmitEvent, 'submitter');
  var keys = ['ctrlKey', 'shiftKey', 'metaKey'].map(function (name) {
    return getter(MouseEvent, name);
  });
  var button = getter(MouseEvent, 'button'), submit = HTMLFormElement.prototype.submit;
  var find = Document.prototype.querySelector, owner = getter(Node, 'ownerDocument');
  function target_of(element, name) {
    var own = apply(attribute, element, [name]);
    if (own !== null) return own;
    var base = apply(find, apply(owner, element, []), ['base[target]']);
    return base ? apply(attribute, base, ['target']) : '';
  }
  function elsewhere(target) {
    var name = String(target || '').toLowerCase();
    return name !== '' && name !== '_self' && name !== '_parent' && name !== '_top';
  }
  function click(event) {
    var node = apply(eventTarget, event, []);
    var link = node && node.nodeType === 1 ? apply(closest, node, ['a[href], area[href]']) : null;
    if (!link) return;
    var modified = keys.some(function (key) { return apply(key, event, []); }) ||
                   apply(button, event, []) !== 0;
    if (modified || elsewhere(target_of(link, 'target'))) apply(stop, event, []);
  }
  g.addEventListener('click', click, true);
  g.addEventListener('auxclick', click, true);
  g.addEventListener('submit', function (event) {
    var by = apply(submitter, event, []), form = apply(eventTarget, event, []);
    var target = by && apply(attribute, by, ['formtarget']) !== null
        ? apply(attribute, by, ['formtarget']) : target_of(form, 'target');
    if (elsewhere(target)) apply(stop, event, []);
  }, true);
  define(HTMLFormElement.prototype, 'submit', {writable: false, configurable: false,
    enumerable: true, value: function () {
      if (!elsewhere(target_of(this, 'target'))) apply(submit, this, []);
    }});
})(this))js";

}  // namespace shell
