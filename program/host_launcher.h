#pragma once
// The window and the HTTP host live in their own executables beside this program (or in the
// installed libexec folder), which this process becomes with execv. So `invoke` maps neither
// GTK, WebKitGTK, libsecret nor the HTTP library, and starts in milliseconds.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fig {

inline constexpr const char* window_executable_name = "figurarium-window";
inline constexpr const char* serve_executable_name = "figurarium-serve";

// The host executable called name for a program at program_path: beside it in a build
// folder, or in ../libexec/morvaleth-figurarium/ once installed. Nothing when neither exists.
std::optional<std::string> find_host_executable(const std::string& program_path, const std::string& name);

// Replaces this process with the host called name, passing arguments on. Returns only on
// failure, with the exit status, after writing the reason to errors.
int exec_host(const std::string& name, const std::vector<std::string>& arguments, std::ostream& errors);

}  // namespace fig
