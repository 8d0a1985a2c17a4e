#include "host/desktop/app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "common/files.h"
#include "host/desktop/asset_scheme.h"
#include "host/desktop/bridge.h"
#include "host/desktop/dialogs.h"
#include "host/desktop/drops.h"
#include "host/desktop/editing_keys.h"
#include "host/desktop/history_buttons.h"
#include "host/desktop/gobject_ptr.h"
#include "host/desktop/library_events.h"
#include "host/desktop/media_server.h"
#include "host/desktop/navigation.h"
#include "host/desktop/page_scheme.h"
#include "host/desktop/plugins.h"
#include "host/desktop/window.h"
#include "host/rendering_choice.h"
#include "host/service_settings.h"
#include "host/ui_folder.h"
#include "shell/command_table.h"
#include "shell/registry.h"
#include "settings/settings.h"
#include "shell/worker_pool.h"

namespace fig {
namespace {

// Commands wait on disk and on the folder dialog; a few threads keep the page served while
// one of them holds the dialog open.
constexpr size_t command_workers = 4;
constexpr size_t plugin_workers = 2;

std::string web_view_folder(const char* base) {
    return join_path(join_path(base, settings_folder_name), "web-view");
}

bool is_set(const char* variable) {
    const char* value = g_getenv(variable);
    return value && *value;
}

// GDK's Wayland backend creates the runtime folder (or the cache folder in its place) while
// it merely looks for a compositor. Without any display address nothing may be written, so
// the answer comes before GTK starts; with only an X display GDK need not look for Wayland.
bool choose_display_backend() {
    const bool wayland = is_set("WAYLAND_DISPLAY");
    const bool x11 = is_set("DISPLAY");
    if (!wayland && !x11 && !is_set("GDK_BACKEND"))
        return false;
    if (!wayland && x11 && !is_set("GDK_BACKEND"))
        gdk_set_allowed_backends("x11");
    return true;
}

BridgeGlobal bridge_global(const DesktopMediaServer& media) {
    BridgeGlobal global;
    auto settings = parse_json_strict(service_settings_json(current_service_settings()));
    if (settings.ok())
        global.settings = std::move(settings).value();
    global.media_base_address = media.base_address();
    global.media_token = media.token();
    return global;
}

}  // namespace

int run_desktop(const DesktopOptions& options, std::ostream& errors) {
    auto ui_folder = find_ui_folder();
    if (!ui_folder.ok()) {
        errors << "Morvaleth Figurarium cannot start: " << ui_folder.error() << "\n";
        return 1;
    }
    // The prgname becomes the window's class ("figurarium"), which the desktop entry's
    // StartupWMClass names so docks group the window under the installed entry; the icon is
    // the one installed under the entry's name.
    g_set_prgname("figurarium");
    g_set_application_name(window_title);
    // WebKit reads its painting variables once, in this process and in the web process it
    // starts, so they are set before GTK and WebKit start.
    const RenderingChoice rendering = choose_rendering_for_this_machine();
    if (!rendering.warning.empty())
        errors << "Morvaleth Figurarium: " << rendering.warning << "\n";
    if (!choose_display_backend() || !gtk_init_check(nullptr, nullptr)) {
        errors << "Morvaleth Figurarium cannot open its window: no display is available. "
                  "Run it in a desktop session, or use \"figurarium serve\" and a browser.\n";
        return 1;
    }
    gtk_window_set_default_icon_name("app.morvaleth.Figurarium");

    GObjectPtr<WebKitWebContext> context(
        create_web_context(web_view_folder(g_get_user_data_dir()), web_view_folder(g_get_user_cache_dir())));
    register_page_scheme(context.get(), ui_folder.value());
    register_asset_scheme(context.get());
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const MainWindow main_window = create_main_window(context.get(), content.get(), options.automation);

    DesktopMediaServer media_server(ui_folder.value());
    if (auto started = media_server.start(); !started.ok())
        errors << "Audio and video will not play: " << started.error() << "\n";

    FolderPickerForWorkers folder_picker(main_window.window);
    HostServices services;
    services.pick_folder = [&folder_picker] { return folder_picker.pick_folder(); };
    {
        Registry registry(command_table(), services, command_workers);
        WorkerPool plugin_pool(plugin_workers);
        DesktopPlugins plugins(main_window.window, plugin_pool);

        BridgeHandlers handlers;
        handlers.invoke = [&registry](const std::string& name, Json arguments, BridgeAnswer answer) {
            return registry.dispatch(name, std::move(arguments), std::move(answer));
        };
        handlers.plugin = [&plugins](const std::string& name, Json arguments, BridgeAnswer answer) {
            plugins.call(name, arguments, std::move(answer));
        };
        install_bridge(content.get(), bridge_global(media_server), std::move(handlers));
        guard_navigation(main_window.view, page_prefix);
        deliver_file_drops(main_window.view);
        bind_undo_keys(main_window.view);
        bind_history_buttons(main_window.view);
        const auto library_watcher = deliver_library_changes(main_window.view);

        webkit_web_view_load_uri(main_window.view, page_start_address);
        gtk_widget_show_all(GTK_WIDGET(main_window.window));
        gtk_main();

        // Workers still waiting for a folder get nothing, so the pools below can finish.
        folder_picker.close();
    }
    return 0;
}

}  // namespace fig
