// A test-only program: a WebKit view on the client's local origin, driven line by line on
// standard input so that a test can watch the launcher page in the real engine.
//
//   launcher_view [--break script-hash|style-nonce] [--hold-handover]
//
// Commands, each answered by one JSON line on standard output:
//   state                 the page's visible state (panel class, message, retry button, styling)
//   transitions           every change of the status seen so far, in order
//   screenshot PATH       a PNG of the view
//   click-retry           clicks the retry button
//   release               lets a held hand-over navigation go on
//   load URL              loads another address in the view
//   quit
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client_context.h"
#include "local_origin.h"
#include "shell/assets.h"

namespace {

// The observer, its message handler and the commands' scripts must all name this world: a handler
// registered in one world is not visible from another.
constexpr const char* WORLD = "launcher-view";

// Runs in a world of its own: the page's policy and scripts do not reach it.
constexpr const char* OBSERVER_SCRIPT = R"js(
(function () {
  function report() {
    var panel = document.getElementById('panel');
    var message = document.getElementById('message');
    window.webkit.messageHandlers.launcherView.postMessage(JSON.stringify({
      panelClass: panel ? panel.className : null,
      message: message ? message.textContent : null,
      href: location.href
    }));
  }
  function watch() {
    report();
    var panel = document.getElementById('panel');
    if (panel) {
      new MutationObserver(report).observe(panel, { attributes: true, childList: true,
                                                    subtree: true, characterData: true });
    }
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
})();
)js";

// Evaluates to the text of a JSON object, which on_state() extends before its closing brace. An
// element the page lacks gives null, so a test can tell "absent" from "hidden".
constexpr const char* STATE_SCRIPT = R"js(
(function () {
  var panel = document.getElementById('panel');
  var message = document.getElementById('message');
  var retry = document.getElementById('retry');
  return JSON.stringify({
    href: location.href,
    title: document.title,
    readyState: document.readyState,
    panelClass: panel ? panel.className : null,
    message: message ? message.textContent : null,
    retryShown: retry ? getComputedStyle(retry).display !== 'none' : null,
    bodyDisplay: document.body ? getComputedStyle(document.body).display : null
  });
})()
)js";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct Options {
    std::string broken;  // "", "script-hash" or "style-nonce"
    bool hold_handover = false;
};

// Serves the real table with the real policy; the test variants spoil one part of the header.
class ViewServer {
  public:
    // A configuration without a policy gives the server an empty one. An empty `broken` leaves the
    // responses as they are.
    ViewServer(const shell::ClientContext& context, std::string broken)
        : inner_(context.assets, context.config.csp.value_or("")), broken_(std::move(broken)) {}

    const shell::LocalAssetServer& server() const { return inner_; }
    // Works on its own copy of the response. Every match in the policy is replaced, and the other
    // headers pass unchanged.
    shell::HttpResponse spoil(shell::HttpResponse response) const {
        for (auto& [name, value] : response.headers) {
            if (name != "Content-Security-Policy") continue;
            if (broken_ == "script-hash") {
                value = std::regex_replace(value, std::regex("'sha256-[^']*'"),
                                           "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='");
            } else if (broken_ == "style-nonce") {
                // Matches nonces made of digits only; the page's style elements keep the nonce
                // they were served with.
                value = std::regex_replace(value, std::regex("'nonce-[0-9]+'"), "'nonce-1'");
            }
        }
        return response;
    }

  private:
    shell::LocalAssetServer inner_;
    std::string broken_;
};

// What the callbacks share. It lives in main()'s frame and is handed to them as a bare pointer, so
// it must outlast the main loop. The callbacks run on that loop's thread, so nothing here is
// locked.
struct App {
    WebKitWebView* view = nullptr;
    // An owned reference while a navigation waits, else null; held_uri is set and cleared together
    // with it.
    WebKitPolicyDecision* held = nullptr;
    std::string held_uri;
    bool hold_handover = false;
    // Each entry is already JSON text, as the observer posted it.
    std::vector<std::string> transitions;
    // Targets in the order they were asked for, held ones included, whether or not the load went
    // on.
    std::vector<std::string> navigations;
    std::vector<std::string> served;  // addresses the local origin answered
};

void reply(const std::string& json) {
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output into a pipe is buffered in full; without the flush a test would wait for a
    // line that never left.
    std::fflush(stdout);
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote or backslash gets a backslash before it, so a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        // Control characters are dropped, not escaped. The cast matters where char is signed: the
        // bytes of UTF-8 letters would be negative and would be dropped too.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// With `raw` the items are JSON values already and go in as they are; quoting them again would
// turn objects into strings.
std::string json_list(const std::vector<std::string>& items, bool raw) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ",";
        out += raw ? items[i] : json_text(items[i]);
    }
    return out + "]";
}

std::string view_uri(WebKitWebView* view) {
    // Null until the view has been given an address.
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? uri : "";
}

void on_state(GObject* source, GAsyncResult* result, gpointer data) {
    auto* app = static_cast<App*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(app->view);
    // What only the view and this program know, as members that start with a comma so that they
    // can follow either the page's object or an error. The history length counts the current page:
    // one entry back and none forward is 2.
    const std::string extra =
        std::string(",\"uri\":") + json_text(view_uri(app->view)) + ",\"historyLength\":" +
        std::to_string(g_list_length(webkit_back_forward_list_get_back_list(history)) +
                       g_list_length(webkit_back_forward_list_get_forward_list(history)) + 1) +
        ",\"canGoBack\":" + (webkit_web_view_can_go_back(app->view) ? "true" : "false") +
        ",\"held\":" + json_text(app->held_uri) +
        ",\"navigations\":" + json_list(app->navigations, false) +
        ",\"served\":" + json_list(app->served, false);
    // The script gave no value. The native fields are still sent, so a test can see where the view
    // was.
    if (value == nullptr) {
        reply("{\"error\":" + json_text(error ? error->message : "no value") + extra + "}");
        if (error) g_error_free(error);
        return;
    }
    char* text = jsc_value_to_string(value);
    std::string state(text);
    g_free(text);
    g_object_unref(value);
    // {"href":"x"} loses its last brace, takes on ,"uri":"y" and the rest, and is closed again
    // below.
    state.pop_back();  // the closing brace of the page's object
    reply(state + extra + "}");
}

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
    // Owns the path that command() duplicated for this callback, and frees it on every return.
    std::unique_ptr<char, decltype(&g_free)> path(static_cast<char*>(data), g_free);
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (surface == nullptr) {
        reply("{\"ok\":false,\"error\":" + json_text(error ? error->message : "no snapshot") + "}");
        if (error) g_error_free(error);
        return;
    }
    // The reply follows the write, so the file can be read as soon as the answer arrives.
    const bool ok = cairo_surface_write_to_png(surface, path.get()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    reply(ok ? "{\"ok\":true}" : "{\"ok\":false}");
}

// The length -1 means that the script ends at its null. `done` may be null when nobody needs the
// value.
void run_in_page(App& app, const char* script, GAsyncReadyCallback done, gpointer data) {
    webkit_web_view_evaluate_javascript(app.view, script, -1, WORLD, nullptr, nullptr, done, data);
}

// "state" and "screenshot" are answered later, from their callbacks; the other commands answer
// before this returns. Replies carry no command name, so a test should read one answer before it
// sends the next command.
void command(App& app, const std::string& line) {
    if (line == "state") return run_in_page(app, STATE_SCRIPT, on_state, &app);
    if (line == "transitions") return reply(json_list(app.transitions, true));
    if (line.rfind("screenshot ", 0) == 0) {
        webkit_web_view_get_snapshot(app.view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                     WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot,
                                     g_strdup(line.substr(11).c_str()));
        return;
    }
    if (line == "click-retry") {
        // The answer says that the click was handed to the page, not that it has happened; the
        // effect shows in "state" or "transitions".
        run_in_page(app, "document.getElementById('retry').click(); 'clicked'", nullptr, nullptr);
        return reply("{\"ok\":true}");
    }
    if (line == "release") {
        // With nothing held this is still answered with ok. The decision is used before the
        // reference taken in on_policy() is given up.
        if (app.held != nullptr) {
            webkit_policy_decision_use(app.held);
            g_object_unref(app.held);
            app.held = nullptr;
            app.held_uri.clear();
        }
        return reply("{\"ok\":true}");
    }
    if (line.rfind("load ", 0) == 0) {
        // Answered when the load is asked for, not when it is done.
        webkit_web_view_load_uri(app.view, line.substr(5).c_str());
        return reply("{\"ok\":true}");
    }
    if (line == "quit") {
        reply("{\"ok\":true}");
        return gtk_main_quit();
    }
    reply("{\"error\":\"unknown command\"}");
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
    // The end of standard input ends the program, so it does not outlive the test that drives it.
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    gchar* line = nullptr;
    gsize length = 0;
    if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // The length counts the line's end, which is taken off next: "state\r\n" becomes "state".
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    command(*static_cast<App*>(data), text);
    return G_SOURCE_CONTINUE;
}

gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                   gpointer data) {
    // FALSE leaves a decision to WebKit's default; only navigations are recorded.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* app = static_cast<App*>(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    app->navigations.push_back(target);
    // Holds one navigation away from the local origin at a time. While it waits, further ones go
    // on as usual; after "release" the next one is held again.
    if (app->hold_handover && !shell::is_local_origin_url(target) && app->held == nullptr) {
        // WebKit waits for an answer as long as the decision is referenced, and TRUE says that it
        // will come from here.
        app->held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        app->held_uri = target;
        return TRUE;
    }
    return FALSE;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    // Copied into the list before the C string is freed.
    static_cast<App*>(data)->transitions.emplace_back(text);
    g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        // The variant is the next argument, which the loop then skips. A final --break without one
        // is ignored, as are unknown arguments.
        if (std::strcmp(argv[i], "--break") == 0 && i + 1 < argc)
            options.broken = argv[++i];
        else if (std::strcmp(argv[i], "--hold-handover") == 0)
            options.hold_handover = true;
    }
    gtk_init(&argc, &argv);

    auto context = ostrelia::build_client_context();
    if (!context) {
        // Errors go to standard error, since standard output carries only the JSON lines.
        std::fprintf(stderr, "context: %s\n", context.error().description.c_str());
        return 101;
    }
    ViewServer server(*context, options.broken);

    App app;
    app.hold_handover = options.hold_handover;
    WebKitWebContext* web_context = webkit_web_context_get_default();
    // Done before the view loads anything. The callback refers to `server` and `app`, which stay
    // in this frame until the loop has ended.
    shell::gtk::register_local_origin(web_context,
                                      [&server, &app](const shell::LocalRequest& request) {
                                          // Recorded before the answer is made, so a request the
                                          // server refuses is listed too.
                                          app.served.emplace_back(request.url);
                                          return server.spoil(server.server().answer(request));
                                      });

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // This name is also the signal's detail below and the property the observer posts to; the
    // three must agree.
    webkit_user_content_manager_register_script_message_handler_in_world(content, "launcherView",
                                                                         WORLD);
    g_signal_connect(content, "script-message-received::launcherView", G_CALLBACK(on_message),
                     &app);
    // Runs in the top frame only, once the document is parsed, so the first report already finds
    // the panel if the page has one in its markup.
    WebKitUserScript* observer = webkit_user_script_new_for_world(
        OBSERVER_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, WORLD, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, observer);
    webkit_user_script_unref(observer);

    // The content manager can be given only when the view is made. The view takes its own
    // reference, so ours is dropped after it.
    app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
    g_object_unref(content);
    // Connected before the first load, so that navigation is recorded as well.
    g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_policy), &app);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 700);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app.view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    GIOChannel* input = g_io_channel_unix_new(0);
    // Commands come in through the same loop that runs the view, so a command never interrupts
    // another callback.
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &app);

    webkit_web_view_load_uri(app.view, std::string(shell::LOCAL_ROOT_URL).c_str());
    // Tells the test that commands are accepted, not that the page has loaded; lines sent before
    // the loop starts wait in the pipe.
    reply("{\"ready\":true}");
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
