// A GTK3 text window for the Wayland clipboard tests: it writes its text to a file after
// every change and, once it has the keyboard focus (the desktop takes a copy only from a
// window that has had some input), copies the bytes of a file, optionally marked secret as
// password managers do.
//   wk_wayland_gtk_clipboard_peer --out FILE [--copy FILE] [--secret]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One instance lives on main's stack and is handed by pointer to the callbacks as their user data;
// it stays valid because gtk_main runs inside main.
struct Options {
    std::string out;
    std::string copyFrom;
    bool secret = false;
    // Filled by Copy and kept for the life of the program, since GTK asks Give for the text only
    // when some program pastes.
    std::string copied;
    bool done = false;
};

// These numbers go into the target list in Copy and come back as `info` in Give.
enum Info : guint { kText = 0, kHint = 1 };

// Rewrites the whole file each time, so an emptied buffer leaves an empty file; before the first
// change nothing is written.
void Save(GtkTextBuffer* buffer, gpointer data)
{
    const auto* options = static_cast<const Options*>(data);
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    if (FILE* file = std::fopen(options->out.c_str(), "wb")) {
        std::fwrite(text, 1, std::strlen(text), file);
        std::fclose(file);
    }
    g_free(text);
}

void Give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data)
{
    const auto* options = static_cast<const Options*>(data);
    // The hint is answered under the target that was asked for, as 8-bit units; 6 is the length of
    // "secret" without its final NUL.
    if (info == kHint)
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               reinterpret_cast<const guchar*>("secret"), 6);
    else
        gtk_selection_data_set_text(selection, options->copied.data(), int(options->copied.size()));
}

// Nothing to free when another program takes the clipboard: the data belongs to main.
void Cleared(GtkClipboard*, gpointer) {}

// Returns FALSE on every path so that GTK's own focus handling still runs.
gboolean Copy(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* options = static_cast<Options*>(data);
    if (options->done || options->copyFrom.empty())
        return FALSE;
    // Set before the file is read: a failed read is not tried again, and a later focus does not
    // take the clipboard back from another program.
    options->done = true;
    gchar* bytes = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(options->copyFrom.c_str(), &bytes, &size, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", options->copyFrom.c_str());
        return FALSE;
    }
    options->copied.assign(bytes, size);
    g_free(bytes);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    // Adds GTK's several text formats under one number, so Give needs a single branch for them.
    gtk_target_list_add_text_targets(list, kText);
    if (options->secret)
        gtk_target_list_add(list, gdk_atom_intern_static_string("x-kde-passwordManagerHint"), 0, kHint);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, guint(count), &Give, &Cleared,
                                options);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    return FALSE;
}

} // namespace

int main(int argc, char* argv[])
{
    // Takes GTK's own options out of argv, so it has to run before the loop below, which refuses
    // names it does not know.
    gtk_init(&argc, &argv);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // An option that lacks its value, such as a final "--out", falls through to the unknown
        // option error.
        if (name == "--out" && i + 1 < argc)
            options.out = argv[++i];
        else if (name == "--copy" && i + 1 < argc)
            options.copyFrom = argv[++i];
        else if (name == "--secret")
            options.secret = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.out.empty()) {
        std::fprintf(stderr, "usage: %s --out FILE [--copy FILE] [--secret]\n", argv[0]);
        return 2;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "gtk clipboard peer");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(Copy), &options);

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
