/* Test-only: another program from which the player drags an address. A window whose whole area
 * starts a drag of the address given as argument, offered as a browser offers a link: a URI
 * list, a Netscape URL and plain text. */
#include <gtk/gtk.h>
#include <string.h>

enum { URI_LIST, NETSCAPE_URL, TEXT };

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                             guint info, guint time, gpointer address) {
    (void)widget, (void)context, (void)time;
    if (info == URI_LIST) {
        gchar* uris[] = {address, NULL};
        gtk_selection_data_set_uris(data, uris);
    } else if (info == NETSCAPE_URL) {
        gchar* text = g_strconcat(address, "\nlien", NULL);
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, (const guchar*)text,
                               (gint)strlen(text));
        g_free(text);
    } else {
        gtk_selection_data_set_text(data, address, -1);
    }
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) return 2;
    static const GtkTargetEntry targets[] = {
        {"text/uri-list", 0, URI_LIST},
        {"_NETSCAPE_URL", 0, NETSCAPE_URL},
        {"text/plain;charset=utf-8", 0, TEXT},
        {"text/plain", 0, TEXT},
    };
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "source du glisser");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets),
                        GDK_ACTION_COPY | GDK_ACTION_LINK);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), argv[1]);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
