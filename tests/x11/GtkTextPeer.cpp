// A GTK3 text window run as a separate process by the X11 tests and the typing benchmark:
// it writes its text to a file after every change. GTK moves the X input focus from its
// top-level window to a child window of its own once it is activated, as every GTK3
// program does, which a Qt window or an xterm never do.
//   wk_gtk_peer --out FILE [--wm-class NAME] [--window-title TEXT]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
    std::string out;
    std::string wmClass = "WkGtkPeer";
    std::string title = "gtk peer";
};

void Save(GtkTextBuffer* buffer, gpointer data)
{
    const auto* options = static_cast<const Options*>(data);
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    // Written in place, not renamed over: a reader that catches a half-written file looks again.
    if (FILE* file = std::fopen(options->out.c_str(), "wb")) {
        std::fwrite(text, 1, std::strlen(text), file);
        std::fclose(file);
    }
    g_free(text);
}

} // namespace

int main(int argc, char* argv[])
{
    gtk_init(&argc, &argv);  // takes GTK's own options out of argv
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--out")
            options.out = argv[i + 1];
        else if (name == "--wm-class")
            options.wmClass = argv[i + 1];
        else if (name == "--window-title")
            options.title = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.out.empty()) {
        std::fprintf(stderr, "usage: %s --out FILE [--wm-class NAME] [--window-title TEXT]\n", argv[0]);
        return 2;
    }
    gdk_set_program_class(options.wmClass.c_str());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(Save), &options);

    gtk_widget_grab_focus(view);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
