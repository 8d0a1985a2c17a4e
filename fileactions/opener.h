#pragma once
// Handing a path to the desktop: open it with its default application, show it selected in
// the file manager, or open it in the text editor. Each returns once the tool has started;
// a failure carries the system's text for why no tool could be started.
//
// On Linux: xdg-open PATH; the freedesktop file manager's ShowItems call through gdbus,
// falling back to xdg-open on the enclosing folder when no file manager answers; and the
// desktop entry that xdg-mime names for text/plain, started with gtk-launch, falling back to
// xdg-open when there is none. On macOS: open PATH, open -R PATH, open -t PATH.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace fig {

Result<void> open_with_default_application(const std::string& path);
Result<void> reveal_in_file_manager(const std::string& path);
Result<void> open_in_text_editor(const std::string& path);

// The argument vectors, apart so they can be checked without starting anything.
std::string file_uri_for_path(std::string_view path);
std::vector<std::string> open_path_arguments(const std::string& path);
std::vector<std::string> show_item_arguments(const std::string& path);
std::vector<std::string> text_editor_query_arguments();
std::vector<std::string> launch_desktop_entry_arguments(const std::string& desktop_entry, const std::string& path);
// The desktop entry id in xdg-mime's answer, when it looks like one.
std::optional<std::string> desktop_entry_from_query(std::string_view output);

}  // namespace fig
