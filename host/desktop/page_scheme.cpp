#include "host/desktop/page_scheme.h"

#include <algorithm>
#include <optional>

#include "common/asset_url.h"
#include "common/files.h"
#include "host/desktop/scheme_response.h"
#include "host/mime_types.h"
#include "host/page_bundle.h"

namespace fig {
namespace {

// A path below the ui/ folder, or nothing for paths that would leave it.
std::optional<std::string> file_below(const std::string& ui_folder, const char* request_path) {
    auto decoded = percent_decode(request_path ? request_path : "");
    if (!decoded.ok())
        return std::nullopt;
    std::string relative = decoded.value();
    if (relative.empty() || relative == "/")
        relative = "/index.html";
    if (relative.find('\0') != std::string::npos)
        return std::nullopt;
    size_t start = 1;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string_view component = std::string_view(relative).substr(start, end - start);
        if (component == "." || component == "..")
            return std::nullopt;
        start = end + 1;
    }
    return ui_folder + relative;
}

struct PageFolders {
    std::string ui;
    std::vector<std::string> bundles;
};

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& folders = *static_cast<const PageFolders*>(data);
    auto path = file_below(folders.ui, webkit_uri_scheme_request_get_path(request));
    if (!path || is_directory(*path)) {
        finish_scheme_request_with_text(request, 404, "Not found");
        return;
    }
    // Checked on every load, so a page reloaded after its modules changed never gets an old bundle.
    const std::string relative = path->substr(std::min(path->size(), folders.ui.size() + 1));
    if (const PageBundle* made = page_bundle_for(relative)) {
        if (auto bundle = fresh_page_bundle(folders.ui, folders.bundles, *made))
            path = std::move(bundle);
    }
    auto contents = read_file(*path);
    if (!contents.ok()) {
        finish_scheme_request_with_text(request, 404, "Not found");
        return;
    }
    const gint64 length = static_cast<gint64>(contents.value().size());
    GBytes* bytes = g_bytes_new(contents.value().data(), contents.value().size());
    GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    // The page files are the program itself: always the ones on disk, never an old copy.
    finish_scheme_request(request, body, length, 200, mime_type_for(*path), {{"Cache-Control", "no-cache"}});
}

void delete_folders(gpointer data) { delete static_cast<PageFolders*>(data); }

}  // namespace

void register_page_scheme(WebKitWebContext* context, const std::string& ui_folder) {
    webkit_web_context_register_uri_scheme(context, page_scheme, on_page_request,
                                           new PageFolders{ui_folder, page_bundle_folders(ui_folder)}, delete_folders);
    // A secure context, like https: the page may use the clipboard and other such APIs.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          page_scheme);
}

}  // namespace fig
