// The bare counterpart of the client for the page-call benchmark: one WebKit view on a URL, whose
// frames reach the view through bare_extension; the view answers each message at once with a
// fixed refusal, so that the page sees the same reply size as from the client.
//
//   bench_pagecall_bare URL EXTENSION_DIR WARMUP CALLS   (the page sends "quit" last)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pagecall_stats.h"

namespace {

constexpr char REPLY[] =
    R"({"ok":false,"error":"plugin:process|restart not allowed: the access-control list does not allow it"})";

std::vector<std::chrono::steady_clock::time_point> arrivals;

gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer) {
    arrivals.push_back(std::chrono::steady_clock::now());
    const char* text = "";
    g_variant_get(webkit_user_message_get_parameters(message), "(&s)", &text);
    if (std::strcmp(text, "quit") == 0) gtk_main_quit();
    webkit_user_message_send_reply(
        message, webkit_user_message_new("bare.reply", g_variant_new("(s)", REPLY)));
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s URL EXTENSION_DIR WARMUP CALLS\n", argv[0]);
        return 2;
    }
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_web_extensions_directory(context, argv[2]);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    bench::print_round_trips("bare", arrivals, std::strtoul(argv[3], nullptr, 10),
                             std::strtoul(argv[4], nullptr, 10));
    return 0;
}
