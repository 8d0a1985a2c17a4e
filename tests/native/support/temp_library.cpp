/*
 * Test support that works on real folders and real processes. TempFolder makes a unique folder
 * under the system temp directory and deletes it with its contents when destroyed. LibraryTest
 * owns three of them and points XDG_DATA_HOME and XDG_CACHE_HOME at two of them for one test, then
 * restores the earlier values. run_process spawns a program without a shell over three pipes,
 * writes its stdin, collects stdout and stderr until a deadline and reports how it ended;
 * run_figurarium puts the built binary in front of the arguments. The kill-point functions run the
 * binary once under strace to list its file-changing calls, then again to kill it on entry to one
 * of them.
 */
#include "support/temp_library.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include "index/process_index.h"
#include "settings/settings.h"

// Declared here so posix_spawn can hand the child the current environment, including the XDG
// variables that LibraryTest has just set.
extern char** environ;

namespace fig::testing {

TempFolder::TempFolder() {
    // mkdtemp replaces the six trailing X characters in place, which is why the pattern is a
    // writable std::string and not a literal.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/figurarium-test-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    // Throwing here means no TempFolder ever exists with an empty path, so the destructor never
    // removes an unrelated folder.
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Tests make folders read-only; give write access back so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Linked folders are skipped so that owner permissions are only added inside this tree and
        // never to the folder a link points at.
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
}

// The overload without an error_code is used, so a failure throws filesystem_error; a folder that
// already exists is not an error.
void make_folders(const std::string& path) { std::filesystem::create_directories(path); }

void write_text(const std::string& path, const std::string& text) {
    // Parent folders are made first, so a test can write a nested _meta.json in one call; binary
    // mode writes the bytes without newline translation.
    make_folders(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string read_text(const std::string& path) {
    // A file that cannot be opened yields an empty string rather than an exception.
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

bool exists(const std::string& path) {
    std::error_code error;
    // symlink_status makes a dangling link count as existing; the error_code overload turns an
    // unreadable path into false instead of throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder gives an empty list, because the error_code constructor yields the end
    // iterator. Sorting is needed because directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void LibraryTest::SetUp() {
    // The old value is kept only when one was set, so TearDown can tell unset from set and restore
    // exactly the same state.
    if (const char* current = std::getenv("XDG_DATA_HOME")) {
        had_data_home_ = true;
        saved_data_home_ = current;
    }
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    if (const char* current = std::getenv("XDG_CACHE_HOME")) {
        had_cache_home_ = true;
        saved_cache_home_ = current;
    }
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
    // Runs only after both variables point at this test's folders, so the root ends up in the
    // fresh data folder's settings file; ASSERT_TRUE ends SetUp on failure.
    ASSERT_TRUE(save_config(root_.path()).ok());
}

void LibraryTest::TearDown() {
    // The index of this test's library lives in its cache folder, removed with it.
    close_library_index();
    if (had_data_home_)
        ::setenv("XDG_DATA_HOME", saved_data_home_.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (had_cache_home_)
        ::setenv("XDG_CACHE_HOME", saved_cache_home_.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

std::string LibraryTest::config_path() const { return data_.path() + "/MorvalethFigurarium/config.json"; }

// Deletes only the settings file: the root folder stays on disk while the settings no longer name
// it. A missing file is not an error.
void LibraryTest::forget_root() { std::filesystem::remove(config_path()); }

namespace {

// Reads both pipes until they close or the deadline passes; true when they closed.
bool drain_until(int out, int err, ProcessResult& result, std::chrono::steady_clock::time_point deadline) {
    // Both pipes are polled together, so a child that fills one pipe while the parent waits on the
    // other cannot stall. A finished stream gets fd -1, which poll ignores.
    pollfd descriptors[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        // The remaining time is recomputed on each round, so repeated wakeups never stretch the
        // wait past the deadline; for example, 120 s less 3 s already spent gives a 117000 ms
        // poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int ready = ::poll(descriptors, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A ready count of zero means poll timed out; any error other than EINTR is treated the
        // same way.
        if (ready <= 0)
            return false;
        for (int index = 0; index < 2; ++index) {
            if (descriptors[index].fd < 0 || descriptors[index].revents == 0)
                continue;
            // revents is also set for POLLHUP and POLLERR; read then returns 0 or fails, and the
            // stream is counted as closed.
            const ssize_t count = ::read(descriptors[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                (index == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                descriptors[index].fd = -1;
                --open_count;
            }
        }
    }
    return true;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv_strings, const std::string& input, int timeout_seconds) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // If a pipe cannot be made, nothing is run and the default result comes back, with exit_code
    // -1 and no output.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Every pipe end is close-on-exec; only these dup2 copies on 0, 1 and 2 reach the child.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    // argv must be char*, so the strings are copied first and the pointers are taken only once the
    // copy is complete and can no longer be moved.
    std::vector<std::string> copies = argv_strings;
    std::vector<char*> argv;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn, not posix_spawnp, so argv[0] must be a path; PATH is not searched.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ProcessResult result;
    if (spawned == 0) {
        (void)!::write(in_pipe[1], input.data(), input.size());
        ::close(in_pipe[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
        // A child killed at the deadline is still reaped by the waitpid below, so no zombie is
        // left behind.
        if (!drain_until(out_pipe[0], err_pipe[0], result, deadline)) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal keeps exit_code -1 and records the signal; a timed-out run
        // gives exit_code -1 and signal 9 (SIGKILL).
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    } else {
        ::close(in_pipe[1]);
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return result;
}

ProcessResult run_figurarium(const std::vector<std::string>& arguments, const std::string& input, int timeout_seconds) {
    std::vector<std::string> argv{FIGURARIUM_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, input, timeout_seconds);
}

namespace {

// strace_available checks this same fixed path, so tests can skip when it is not installed.
constexpr const char* strace_path = "/usr/bin/strace";
// These are the calls traced for kill points: calls that create, write, flush, rename, link,
// remove, change the mode of, or lock files.
constexpr const char* changing_calls = "openat,write,fsync,fdatasync,rename,renameat,renameat2,mkdir,mkdirat,link,linkat,"
                                       "unlink,unlinkat,fchmod,flock";

bool changes_file_system(const std::string& name, const std::string& line) {
    // Only an open that can create a file counts; opening an existing file without O_CREAT is not
    // a kill point.
    if (name == "openat")
        return line.find("O_CREAT") != std::string::npos;
    if (name == "write")  // the answer on stdout or stderr changes nothing on disk
        return line.rfind("write(1,", 0) != 0 && line.rfind("write(2,", 0) != 0;
    return true;
}

}  // namespace

bool strace_available() { return ::access(strace_path, X_OK) == 0; }

std::vector<KillPoint> file_system_kill_points(const std::vector<std::string>& arguments) {
    TempFolder trace_folder;
    const std::string trace = trace_folder / "trace";
    // -f follows every thread, -qq keeps strace's own messages out of the trace, and -o writes one
    // line per traced call into the temporary file.
    std::vector<std::string> argv{strace_path, "-f", "-qq", "-o", trace, "-e", std::string("trace=") + changing_calls,
                                  FIGURARIUM_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    run_process(argv);
    std::vector<KillPoint> points;
    // strace counts a call's occurrences per thread, and the command runs on a worker thread
    // while the main thread has already opened its libraries: a point is only usable when no
    // other thread reached the same count of that call first.
    std::map<std::pair<std::string, std::string>, int> counts;  // (thread, call)
    std::map<std::string, int> highest;                         // call -> largest count of any thread so far
    std::istringstream lines(read_text(trace));
    std::string line;
    while (std::getline(lines, line)) {
        // "1234 openat(AT_FDCWD, ...) = 3"; a call split by another thread's shows as
        // "<unfinished ...>" and then "<... openat resumed>", counted once, at its start.
        const size_t start = line.find_first_not_of("0123456789 ");
        if (start == std::string::npos || line.compare(start, 4, "<...") == 0 || line.compare(start, 3, "+++") == 0 ||
            line.compare(start, 3, "---") == 0)
            continue;
        const std::string thread = line.substr(0, line.find(' '));
        line.erase(0, start);
        const size_t parenthesis = line.find('(');
        if (parenthesis == std::string::npos)
            continue;
        const std::string name = line.substr(0, parenthesis);
        // Example: the main thread has made 200 openat calls and the worker then makes its 5th.
        // highest is 200, which is at least 5, so that call is not kept; the worker's 201st openat
        // is the first one that can be a point.
        const int occurrence = ++counts[{thread, name}];
        const bool reached_elsewhere = highest[name] >= occurrence;
        highest[name] = std::max(highest[name], occurrence);
        // The counts are updated even for calls that change nothing on disk, because the killed
        // run traces every call of that name and its when= counts them all.
        if (changes_file_system(name, line) && !reached_elsewhere)
            points.push_back({name, occurrence});
    }
    return points;
}

ProcessResult run_figurarium_killed_at(const std::vector<std::string>& arguments, const KillPoint& point) {
    // -o /dev/null throws the trace away. With when=N, the Nth call of that name is killed on
    // entry; for example, rename with occurrence 2 gives rename:signal=KILL:when=2.
    std::vector<std::string> argv{strace_path, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + point.system_call,
                                  "-e", "inject=" + point.system_call + ":signal=KILL:when=" + std::to_string(point.occurrence),
                                  FIGURARIUM_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv);
}

}  // namespace fig::testing
