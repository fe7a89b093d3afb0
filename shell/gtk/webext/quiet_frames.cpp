// Dialogs, print, windows, and links and forms aimed elsewhere, of foreign frames: answered as a
// blocked dialog or pop-up answers, before the document's scripts run.
#include "quiet_frames.h"

#include <glib.h>

#include "../gobject_ptr.h"

namespace shell::gtk {

namespace {

// The originals stay out of the frame's reach: own properties of its window that it cannot
// redefine, document.open's three-argument form (a window.open) and form.submit refused on the
// prototypes, and listeners of its window that run before any of its own.
constexpr char QUIET_FRAME_SCRIPT[] = R"js((function (g) {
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

// A function of the frame's window and of a native listener that nobody else holds: it hears of
// the player's clicks and key presses in the frame before the frame's own listeners.
constexpr char WATCH_ACTS_SCRIPT[] = R"js((function (g, acted) {
  ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'auxclick', 'contextmenu',
   'keydown', 'keyup', 'touchstart', 'touchend'].forEach(function (name) {
    g.addEventListener(name, acted, true);
  });
}))js";

// Whether a frame above this one is of another origin (its document cannot be read from here).
constexpr char HAS_FOREIGN_ANCESTOR_SCRIPT[] = R"js((function () {
  try {
    for (var w = self; w !== top; w = w.parent) void w.parent.document;
    return false;
  } catch (e) { return true; }
})())js";

constexpr char MAIN_ORIGIN_KEY[] = "ostrelia-main-origin";
constexpr char FOREIGN_ACTED_KEY[] = "ostrelia-foreign-frame-acted";

void on_foreign_frame_acted(gpointer data) {
    GObjectPtr<WebKitWebPage> page = static_cast<WeakRef<WebKitWebPage>*>(data)->get();
    if (page) g_object_set_data(G_OBJECT(page.get()), FOREIGN_ACTED_KEY, GINT_TO_POINTER(1));
}

void free_page_ref(gpointer data) {
    delete static_cast<WeakRef<WebKitWebPage>*>(data);
}

bool has_foreign_ancestor(JSCContext* context) {
    GObjectPtr<JSCValue> found(jsc_context_evaluate(context, HAS_FOREIGN_ANCESTOR_SCRIPT, -1));
    jsc_context_clear_exception(context);
    return !found || !jsc_value_is_boolean(found.get()) || jsc_value_to_boolean(found.get());
}

void watch_acts(JSCContext* context, WebKitWebPage* page) {
    GObjectPtr<JSCValue> watch(jsc_context_evaluate(context, WATCH_ACTS_SCRIPT, -1));
    // The function owns its weak reference to the page and frees it with itself.
    GObjectPtr<JSCValue> acted(
        jsc_value_new_function(context, nullptr, G_CALLBACK(on_foreign_frame_acted),
                               new WeakRef<WebKitWebPage>(page), free_page_ref, G_TYPE_NONE, 0));
    GObjectPtr<JSCValue> global(jsc_context_get_global_object(context));
    if (watch && jsc_value_is_function(watch.get())) {
        GObjectPtr<JSCValue> done(jsc_value_function_call(
            watch.get(), JSC_TYPE_VALUE, global.get(), JSC_TYPE_VALUE, acted.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(context);
}

}  // namespace

bool foreign_frame_acted(WebKitWebPage* page) {
    return g_object_get_data(G_OBJECT(page), FOREIGN_ACTED_KEY) != nullptr;
}

std::string security_origin(JSCContext* context) {
    GObjectPtr<JSCValue> origin(jsc_context_evaluate(context, "self.origin", -1));
    GCharPtr text(origin && jsc_value_is_string(origin.get()) ? jsc_value_to_string(origin.get())
                                                              : nullptr);
    return text ? std::string(text.get()) : std::string("null");
}

void quiet_foreign_frame(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame,
                         const std::string& origin) {
    if (webkit_frame_is_main_frame(frame)) {
        g_object_set_data_full(G_OBJECT(page), MAIN_ORIGIN_KEY, g_strdup(origin.c_str()), g_free);
        g_object_set_data(G_OBJECT(page), FOREIGN_ACTED_KEY, nullptr);  // a new main document
        return;
    }
    const char* main = static_cast<const char*>(g_object_get_data(G_OBJECT(page), MAIN_ORIGIN_KEY));
    if (main && origin != "null" && origin == main) {
        // The engine counts an act in a frame for every frame above it: one inside a foreign
        // frame lets that one navigate the main frame.
        if (has_foreign_ancestor(context)) watch_acts(context, page);
        return;
    }
    GObjectPtr<JSCValue> done(jsc_context_evaluate(context, QUIET_FRAME_SCRIPT, -1));
    jsc_context_clear_exception(context);
    watch_acts(context, page);
}

}  // namespace shell::gtk
