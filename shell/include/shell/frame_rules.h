#pragma once
// The rules a back end's web-process side applies to each frame before the frame's own scripts
// run, where the engine answers a frame without asking the UI process: which frames get no
// dialog, print or new window and what they get instead, which documents speak for no address
// and which address a page call speaks for, and the words of the page channel's own refusals.
// Header-only: the web-process module links weburl but no core.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/document_origin.h"
#include "shell/page_message_limits.h"
#include "weburl/origin.h"

namespace shell {

// A frame whose document is of another origin than the main document's (an opaque one, a
// sandboxed frame's, included: an opaque origin is the same as none) gets no dialog, print or new
// window. `main_origin` none: no main document yet, which is nobody's.
inline bool frame_is_quieted(const std::optional<weburl::Origin>& main_origin,
                             const weburl::Origin& frame_origin) {
    return !main_origin || !main_origin->same_origin(frame_origin);
}

// What a sub-frame's document gets before its scripts run: quieted when it is of another origin,
// and its player's acts heard then or when it is inside such a frame (`under_foreign_frame`).
struct SubFrameTreatment {
    bool quieted = false;
    bool acts_heard = false;
    friend bool operator==(const SubFrameTreatment&, const SubFrameTreatment&) = default;
};

inline SubFrameTreatment treat_sub_frame(const std::optional<weburl::Origin>& main_origin,
                                         const weburl::Origin& frame_origin,
                                         bool under_foreign_frame) {
    const bool quieted = frame_is_quieted(main_origin, frame_origin);
    return {.quieted = quieted, .acts_heard = quieted || under_foreign_frame};
}

// The player acts in a frame when a click or key press of theirs reaches it (a page's own events
// are not the player's): a function of the frame's window and of a listener that nobody else
// holds, which it calls before the frame's own listeners.
inline constexpr char WATCH_PLAYER_ACTS_SCRIPT[] = R"js((function (g, acted) {
  function heard(event) { if (event.isTrusted) acted(); }
  ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'auxclick', 'contextmenu',
   'keydown', 'keyup', 'touchstart', 'touchend'].forEach(function (name) {
    g.addEventListener(name, heard, true);
  });
}))js";

// Whether a frame above this one is of another origin (its document cannot be read from here);
// anything but false counts as true. The engine counts an act in a frame for every frame above
// it: one inside a foreign frame lets that one navigate the main frame.
inline constexpr char HAS_FOREIGN_ANCESTOR_SCRIPT[] = R"js((function () {
  try {
    for (var w = self; w !== top; w = w.parent) void w.parent.document;
    return false;
  } catch (e) { return true; }
})())js";

// A web document whose security origin is opaque (sandboxed) is of no origin, whatever its
// address: it speaks for none.
inline bool is_sandboxed_document(std::string_view address, const weburl::Origin& security_origin) {
    if (!security_origin.is_opaque()) return false;
    auto url = weburl::parse(address);
    return url && (url->scheme == "https" || url->scheme == "http");
}

// What a frame's page channel keeps of the document it was made for: the frame's address then,
// and whether that document speaks for no address.
class ChannelDocument {
  public:
    ChannelDocument(std::string address, const weburl::Origin& security_origin)
        : sandboxed_(is_sandboxed_document(address, security_origin)),
          origin_(document_origin(address)),
          address_(std::move(address)) {}

    // The address a page call of the document speaks for, given the frame's address `now`: none
    // for a sandboxed document; `now` while it is of the document's origin (the document moved
    // within it); else the address it was made with, as the frame names a navigation's target
    // while that is pending or after it was stopped (an opaque origin is never `now`'s).
    std::string caller_address(std::string_view now) const {
        if (sandboxed_) return {};
        return document_origin(now).same_origin(origin_) ? std::string(now) : address_;
    }

  private:
    bool sandboxed_;
    weburl::Origin origin_;
    std::string address_;
};

// The page channel's own replies, before anything reaches the UI process.
inline constexpr char NOT_A_STRING_REPLY[] =
    R"({"ok":false,"error":"the message must be a string"})";
inline constexpr char NOT_TEXT_REPLY[] =
    R"({"ok":false,"error":"the message is too large or not text"})";
inline std::string oversized_page_message_reply() {
    return R"({"ok":false,"error":")" + oversized_page_message_error() + R"("})";
}

// Whether the page channel answers a page's string itself, before converting it: `units` is its
// length in UTF-16 code units (negative: not a string), and each unit takes at least one byte of
// UTF-8, so that a huge string is refused without a copy.
inline std::optional<std::string> page_text_refused_unconverted(double units) {
    if (units < 0) return NOT_TEXT_REPLY;
    if (units > static_cast<double>(MAX_PAGE_MESSAGE_BYTES)) return oversized_page_message_reply();
    return std::nullopt;
}

// And once converted: `bytes` of UTF-8, `whole` when they are all of the page's text (the engine's
// conversion may stop short of it).
inline std::optional<std::string> page_text_refused_converted(std::size_t bytes, bool whole) {
    if (bytes > MAX_PAGE_MESSAGE_BYTES) return oversized_page_message_reply();
    if (!whole) return NOT_TEXT_REPLY;
    return std::nullopt;
}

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
