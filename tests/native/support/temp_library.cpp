#include "support/temp_library.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include "settings/settings.h"

extern char** environ;

namespace fig::testing {

TempFolder::TempFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/figurarium-test-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Tests make folders read-only; give write access back so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
}

void make_folders(const std::string& path) { std::filesystem::create_directories(path); }

void write_text(const std::string& path, const std::string& text) {
    make_folders(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void LibraryTest::SetUp() {
    if (const char* current = std::getenv("XDG_DATA_HOME")) {
        had_data_home_ = true;
        saved_data_home_ = current;
    }
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    save_config(root_.path());
}

void LibraryTest::TearDown() {
    if (had_data_home_)
        ::setenv("XDG_DATA_HOME", saved_data_home_.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

std::string LibraryTest::config_path() const { return data_.path() + "/MorvalethFigurarium/config.json"; }

void LibraryTest::forget_root() { std::filesystem::remove(config_path()); }

namespace {

std::string drain(int descriptor) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    ::close(descriptor);
    return text;
}

}  // namespace

ProcessResult run_figurarium(const std::vector<std::string>& arguments, const std::string& input) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe))
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    for (int descriptor : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        posix_spawn_file_actions_addclose(&actions, descriptor);

    std::vector<std::string> argv_strings{FIGURARIUM_BINARY};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_strings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, FIGURARIUM_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (spawned != 0)
        return {};
    (void)!::write(in_pipe[1], input.data(), input.size());
    ::close(in_pipe[1]);
    ProcessResult result;
    result.out = drain(out_pipe[0]);
    result.err = drain(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace fig::testing
