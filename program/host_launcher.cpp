/*
 * Turns this process into one of the host executables. exec_host finds this program's own path
 * through /proc/self/exe and asks find_host_executable for the named host beside it or in the
 * libexec folder. It then replaces the process with execv, passing the arguments on after the
 * host's path as argv[0].
 */
#include "program/host_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/system_error.h"

namespace fig {

std::optional<std::string> find_host_executable(const std::string& program_path, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(program_path).parent_path();
    // The build-folder location comes first, so a host next to the program wins over an installed
    // one.
    const std::filesystem::path candidates[] = {
        folder / name,
        folder.parent_path() / "libexec" / "morvaleth-figurarium" / name,
    };
    for (const auto& candidate : candidates) {
        // Only execute permission is tested, so a file without the execute bit is passed over.
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

int exec_host(const std::string& name, const std::vector<std::string>& arguments, std::ostream& errors) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto host = error ? std::nullopt : find_host_executable(program.string(), name);
    if (!host) {
        errors << "Morvaleth Figurarium cannot start: " << name << " was not found beside "
               << (error ? std::string("the program") : program.string()) << "\n";
        return 1;
    }
    // argv points into host and arguments, which live until execv; the const_cast only fits
    // execv's signature, and the list ends with the null pointer execv requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(host->c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(host->c_str(), argv.data());
    // execv returns only on failure, with errno set.
    errors << "Morvaleth Figurarium cannot start " << *host << ": " << system_message(errno) << "\n";
    return 1;
}

}  // namespace fig
