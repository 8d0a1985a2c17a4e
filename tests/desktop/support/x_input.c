/* Real input for the desktop tests, through the X server's XTest extension: WebDriver's
 * synthetic keys bypass GTK's key signals, and WebDriver cannot drag files at all.
 *
 *   x_input key [ctrl+][shift+][alt+]KEYSYM  press and release one key (e.g. ctrl+z, alt+Left)
 *   x_input type TEXT                     type printable ASCII text
 *   x_input paste TEXT                    put TEXT on the clipboard and press Ctrl+V (a file
 *                                         dialog completes typed paths as they go, which
 *                                         garbles them; a pasted path arrives whole)
 *   x_input point-at TITLE                wait (up to 10 s) for a shown window of that title and
 *                                         put the pointer on its middle
 *   x_input screenshot FILE.png           the whole screen, native dialogs included
 *   x_input move X Y                      put the pointer at screen point X,Y (without a
 *                                         window manager, keys go to the window under it)
 *   x_input click BUTTON                  press and release a mouse button where the pointer
 *                                         is (8 and 9: a mouse's back and forward buttons)
 *   x_input drag-files X Y FILE...        drag FILE... from a small window of this program
 *                                         and drop them at screen point X,Y
 */
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/XKBlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static gboolean quit_loop(gpointer unused) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static int press_key(const char *key_name) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    int control = 0, shift = 0, alt = 0;
    for (;;) {
        if (strncmp(key_name, "ctrl+", 5) == 0) {
            control = 1;
            key_name += 5;
        } else if (strncmp(key_name, "shift+", 6) == 0) {
            shift = 1;
            key_name += 6;
        } else if (strncmp(key_name, "alt+", 4) == 0) {
            alt = 1;
            key_name += 4;
        } else {
            break;
        }
    }
    KeySym symbol = XStringToKeysym(key_name);
    if (symbol == NoSymbol) {
        fprintf(stderr, "x_input: unknown key %s\n", key_name);
        return 1;
    }
    KeyCode key = XKeysymToKeycode(display, symbol);
    KeyCode control_key = XKeysymToKeycode(display, XK_Control_L);
    KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
    KeyCode alt_key = XKeysymToKeycode(display, XK_Alt_L);
    if (control)
        XTestFakeKeyEvent(display, control_key, True, 0);
    if (shift)
        XTestFakeKeyEvent(display, shift_key, True, 0);
    if (alt)
        XTestFakeKeyEvent(display, alt_key, True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    if (alt)
        XTestFakeKeyEvent(display, alt_key, False, 0);
    if (shift)
        XTestFakeKeyEvent(display, shift_key, False, 0);
    if (control)
        XTestFakeKeyEvent(display, control_key, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

static void tap(Display *display, KeyCode key, int shift) {
    KeyCode shift_key = XKeysymToKeycode(display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(display, shift_key, True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    if (shift)
        XTestFakeKeyEvent(display, shift_key, False, 0);
    XSync(display, False);
    usleep(15000);
}

/* Latin-1 keysyms equal their character codes; the keyboard map says whether the
 * character sits on the shifted level of its key. */
static int type_text(const char *text) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    for (const unsigned char *c = (const unsigned char *)text; *c; ++c) {
        if (*c < 0x20 || *c > 0x7e) {
            fprintf(stderr, "x_input: only printable ASCII can be typed\n");
            return 1;
        }
        KeySym symbol = *c;
        KeyCode key = XKeysymToKeycode(display, symbol);
        if (!key) {
            fprintf(stderr, "x_input: no key for %c\n", *c);
            return 1;
        }
        int shift = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
        tap(display, key, shift);
    }
    XCloseDisplay(display);
    return 0;
}

static int paste_text(const char *text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
    /* Own the selection first, then press Ctrl+V while answering the paste. */
    for (int round = 0; round < 10; ++round)
        gtk_main_iteration_do(FALSE);
    if (press_key("ctrl+v") != 0)
        return 1;
    g_timeout_add(1000, quit_loop, NULL);
    gtk_main();
    return 0;
}

static int move_to(int x, int y) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

static int click_button(int button) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

static int has_title(Display *display, Window window, const char *title) {
    XTextProperty name;
    int found = 0;
    if (XGetWMName(display, window, &name) && name.value) {
        found = strlen((const char *)name.value) == strlen(title) && strcmp((const char *)name.value, title) == 0;
        XFree(name.value);
    }
    return found;
}

static int point_at(const char *title) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        Window root_return, parent, *children = NULL;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
        for (unsigned int index = 0; index < count; ++index) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[index], &attributes) && attributes.map_state == IsViewable &&
                has_title(display, children[index], title)) {
                XTestFakeMotionEvent(display, -1, attributes.x + attributes.width / 2,
                                     attributes.y + attributes.height / 2, 0);
                XSync(display, False);
                XFree(children);
                XCloseDisplay(display);
                usleep(800000); /* let the dialog settle and take the keyboard */
                return 0;
            }
        }
        if (children)
            XFree(children);
        usleep(50000);
    }
    fprintf(stderr, "x_input: no window titled %s appeared\n", title);
    XCloseDisplay(display);
    return 1;
}

/* The drag: a window at a fixed place offers the files as text/uri-list; the pointer is
 * pressed on it and moved to the target in small steps while GTK's loop answers the
 * drop target, then released. */
#define SOURCE_X 20
#define SOURCE_Y 880
#define SOURCE_SIZE 80
#define STEPS 30

typedef struct {
    Display *display;
    char **uris;
    int target_x, target_y;
    int step;
    int status;
} Drag;

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info,
                             guint time, gpointer user_data) {
    Drag *drag = user_data;
    gtk_selection_data_set_uris(data, drag->uris);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer user_data) {
    Drag *drag = user_data;
    drag->status = 0;
    g_timeout_add(300, quit_loop, NULL);
}

static void move_pointer(Drag *drag, int x, int y) {
    XTestFakeMotionEvent(drag->display, -1, x, y, 0);
    XSync(drag->display, False);
}

static gboolean next_step(gpointer user_data) {
    Drag *drag = user_data;
    const int start_x = SOURCE_X + SOURCE_SIZE / 2, start_y = SOURCE_Y + SOURCE_SIZE / 2;
    if (drag->step == 0) {
        move_pointer(drag, start_x, start_y);
    } else if (drag->step == 1) {
        XTestFakeButtonEvent(drag->display, 1, True, 0);
        XSync(drag->display, False);
    } else if (drag->step < STEPS + 2) {
        const int done = drag->step - 1;
        move_pointer(drag, start_x + (drag->target_x - start_x) * done / STEPS,
                     start_y + (drag->target_y - start_y) * done / STEPS);
    } else if (drag->step < STEPS + 8) {
        /* linger on the target so the drop site sees the files before the drop */
        move_pointer(drag, drag->target_x + (drag->step % 2), drag->target_y);
    } else {
        XTestFakeButtonEvent(drag->display, 1, False, 0);
        XSync(drag->display, False);
        return G_SOURCE_REMOVE;
    }
    drag->step++;
    return G_SOURCE_CONTINUE;
}

static gboolean give_up(gpointer unused) {
    fprintf(stderr, "x_input: the drag did not finish\n");
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static int drag_files(int target_x, int target_y, int count, char **files) {
    Drag drag = {0};
    drag.status = 1;
    drag.target_x = target_x;
    drag.target_y = target_y;
    drag.uris = g_new0(char *, count + 1);
    for (int index = 0; index < count; ++index)
        drag.uris[index] = g_filename_to_uri(files[index], NULL, NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(window), SOURCE_X, SOURCE_Y);
    gtk_window_set_default_size(GTK_WINDOW(window), SOURCE_SIZE, SOURCE_SIZE);
    GtkWidget *source = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), source);
    GtkTargetEntry target = {"text/uri-list", 0, 0};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), &drag);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), &drag);
    gtk_widget_show_all(window);

    drag.display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    g_timeout_add(40, next_step, &drag);
    g_timeout_add_seconds(15, give_up, NULL);
    gtk_main();
    g_strfreev(drag.uris);
    return drag.status;
}

static int screenshot(const char *file) {
    GdkWindow *root = gdk_get_default_root_window();
    GdkPixbuf *pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    GError *error = NULL;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf, file, "png", &error, NULL)) {
        fprintf(stderr, "x_input: no screenshot: %s\n", error ? error->message : "the screen could not be read");
        return 1;
    }
    g_object_unref(pixbuf);
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "key") == 0)
        return press_key(argv[2]);
    if (argc == 3 && strcmp(argv[1], "screenshot") == 0) {
        if (!gtk_init_check(NULL, NULL)) {
            fprintf(stderr, "x_input: cannot open the display\n");
            return 1;
        }
        return screenshot(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "paste") == 0) {
        if (!gtk_init_check(NULL, NULL)) {
            fprintf(stderr, "x_input: cannot open the display\n");
            return 1;
        }
        return paste_text(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "point-at") == 0)
        return point_at(argv[2]);
    if (argc == 3 && strcmp(argv[1], "type") == 0)
        return type_text(argv[2]);
    if (argc == 3 && strcmp(argv[1], "click") == 0)
        return click_button(atoi(argv[2]));
    if (argc == 4 && strcmp(argv[1], "move") == 0)
        return move_to(atoi(argv[2]), atoi(argv[3]));
    if (argc >= 5 && strcmp(argv[1], "drag-files") == 0) {
        if (!gtk_init_check(NULL, NULL)) {
            fprintf(stderr, "x_input: cannot open the display\n");
            return 1;
        }
        return drag_files(atoi(argv[2]), atoi(argv[3]), argc - 4, argv + 4);
    }
    fprintf(stderr, "usage: x_input key [ctrl+][shift+][alt+]KEYSYM | click BUTTON | type TEXT | paste TEXT | point-at TITLE | screenshot FILE | move X Y | drag-files X Y FILE...\n");
    return 2;
}
