/*
 * Turns three desktop actions into started tools. Each public action builds an argument vector
 * with one of the helpers below and hands it to start, which runs it detached and keeps only its
 * error. On macOS the actions call open directly; elsewhere the vectors run xdg-open, gdbus,
 * xdg-mime and gtk-launch. Revealing falls back to opening the enclosing folder, and the text
 * editor falls back to xdg-open on the file.
 */
#include "fileactions/opener.h"

#include <sys/wait.h>

#include "common/asset_url.h"
#include "common/files.h"
#include "fileactions/child_process.h"

namespace fig {
namespace {

// The limit given to run_for_output for the xdg-mime query; a query that does not succeed sends
// open_in_text_editor to xdg-open.
constexpr auto editor_query_time_limit = std::chrono::milliseconds(3000);

// Keeps only the error of start_detached and drops its success value; on_exit, empty by default,
// is passed on unchanged.
Result<void> start(const std::vector<std::string>& arguments, ExitHandler on_exit = {}) {
    auto started = start_detached(arguments, std::move(on_exit));
    if (!started.ok())
        return std::move(started).take_error();
    return {};
}

}  // namespace

std::string file_uri_for_path(std::string_view path) {
    std::string encoded;
    append_percent_encoded(encoded, path);
    std::string uri = "file://";
    for (size_t index = 0; index < encoded.size(); ++index) {
        if (encoded.compare(index, 3, "%2F") == 0) {
            uri += '/';
            index += 2;
        } else {
            uri += encoded[index];
        }
    }
    return uri;
}

std::vector<std::string> open_path_arguments(const std::string& path) { return {"xdg-open", path}; }

// The final empty argument is ShowItems' startup-id string, which follows the array of URIs.
std::vector<std::string> show_item_arguments(const std::string& path) {
    // The URI goes inside a GVariant text literal; percent-encoding leaves no quote or
    // backslash in it that could end the literal early.
    return {"gdbus",
            "call",
            "--session",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + file_uri_for_path(path) + "']",
            ""};
}

std::vector<std::string> text_editor_query_arguments() { return {"xdg-mime", "query", "default", "text/plain"}; }

std::vector<std::string> launch_desktop_entry_arguments(const std::string& desktop_entry, const std::string& path) {
    return {"gtk-launch", desktop_entry, path};
}

std::optional<std::string> desktop_entry_from_query(std::string_view output) {
    // Only the first line counts; with no newline, find gives npos and substr keeps the whole
    // output, so empty output gives an empty line and then nothing.
    const size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.remove_suffix(1);
    // Needs a non-empty stem before the eight characters of ".desktop" and no leading '-', which
    // gtk-launch would read as an option; "org.example.Editor.desktop" passes.
    if (line.size() <= 8 || !line.ends_with(".desktop") || line.front() == '-')
        return std::nullopt;
    // A single character outside ASCII letters, digits, '.', '-' and '_' refuses the whole answer.
    for (const char character : line) {
        const bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                             (character >= '0' && character <= '9') || character == '.' || character == '-' ||
                             character == '_';
        if (!allowed)
            return std::nullopt;
    }
    return std::string(line);
}

#ifdef __APPLE__

// On macOS, open does all three: -R selects the item in Finder, -t uses the default text editor.
Result<void> open_with_default_application(const std::string& path) { return start({"open", path}); }
Result<void> reveal_in_file_manager(const std::string& path) { return start({"open", "-R", path}); }
Result<void> open_in_text_editor(const std::string& path) { return start({"open", "-t", path}); }

#else

Result<void> open_with_default_application(const std::string& path) { return start(open_path_arguments(path)); }

Result<void> reveal_in_file_manager(const std::string& path) {
    const std::string folder = parent_path(path);
    // Without a file manager on the session bus gdbus ends unsuccessfully; the enclosing
    // folder is then the closest thing to showing the item.
    auto shown = start(show_item_arguments(path), [folder](int status) {
        // Runs when gdbus ends: a signal or a non-zero exit falls back to the folder, and that
        // start's result is dropped.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            (void)start(open_path_arguments(folder));
    });
    if (shown.ok())
        return {};
    // gdbus could not be started at all, so the folder is opened at once.
    return start(open_path_arguments(folder));
}

Result<void> open_in_text_editor(const std::string& path) {
    auto answer = run_for_output(text_editor_query_arguments(), editor_query_time_limit);
    if (answer.ok()) {
        // A failed query, an unusable answer or a gtk-launch that does not start all drop through
        // to xdg-open on the file.
        if (const auto entry = desktop_entry_from_query(answer.value())) {
            if (start(launch_desktop_entry_arguments(*entry, path)).ok())
                return {};
        }
    }
    return start(open_path_arguments(path));
}

#endif

}  // namespace fig
