/*
 * Starts helper tools with posix_spawnp in one of two ways: detached, with a thread that reaps the
 * tool, or as a short query whose standard output is read through a pipe until a deadline. Both
 * build a SpawnSetup, which owns the attributes and file actions for one spawn and frees them when
 * the call returns. Both also turn the argument strings into a null-terminated pointer vector just
 * before spawning. The tool starts with an empty signal mask and default handling for a fixed set
 * of signals. Reaping always goes through wait_for.
 */
#include "fileactions/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/system_error.h"

extern char** environ;

namespace fig {
namespace {

// Appending stops once the text reaches this size, but reading goes on to end of file so the tool
// never blocks on a full pipe; a last chunk added at 4095 bytes brings the text to 4095 + 1024 =
// 5119.
constexpr size_t maximum_query_output = 4096;

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Signals a host ignores (SIGPIPE for sockets) or blocks stay ignored or blocked across
    // exec; the tool starts with the defaults instead.
    void reset_signals(short extra_flags) {
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM,
                                        SIGTSTP, SIGTTIN, SIGTTOU})
            sigaddset(&defaults, signal_number);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // setflags replaces the flag word, so the caller's session or process-group flag is added
        // in this same call.
        posix_spawnattr_setflags(&attributes_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                                  extra_flags));
    }

    // Listening sockets or open files of the host must not outlive it inside an editor.
    void close_other_descriptors() {
#ifdef __GLIBC__
        // Closes every descriptor from 3 up in the child, leaving 0 to 2; only glibc has this
        // action, and elsewhere none is added.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
    }

    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attributes() { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The pointers point into the strings of arguments, which must outlive the result; the trailing
// nullptr ends the vector as exec requires.
std::vector<char*> argument_pointers(const std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Retries waitpid while a signal interrupts it; any other failure answers -1, which callers test
// for.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

}  // namespace

Result<pid_t> start_detached(const std::vector<std::string>& arguments, ExitHandler on_exit) {
    if (arguments.empty())
        return make_error(system_message(EINVAL));
    SpawnSetup setup;
    // Descriptor 2 is not touched, so the tool's error output goes wherever ours does.
    posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(setup.actions(), 1, "/dev/null", O_WRONLY, 0);
    setup.close_other_descriptors();
    setup.reset_signals(POSIX_SPAWN_SETSID);

    std::vector<char*> argv = argument_pointers(arguments);
    pid_t pid = 0;
    const int error_number = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
    if (error_number != 0)
        return make_error(system_message(error_number));

    try {
        // The thread owns pid and the handler; on_exit runs there, and is skipped when waitpid
        // failed or no handler was given.
        std::thread([pid, on_exit = std::move(on_exit)] {
            const int status = wait_for(pid);
            if (status >= 0 && on_exit)
                on_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the tool is reaped when this process ends; it still runs.
    }
    return pid;
}

Result<std::string> run_for_output(const std::vector<std::string>& arguments, std::chrono::milliseconds time_limit) {
    if (arguments.empty())
        return make_error(system_message(EINVAL));
    int output[2];
    // O_CLOEXEC keeps both ends out of the tool; the dup2 onto descriptor 1 makes a new descriptor
    // without that flag.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return make_error(system_message(errno));
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(setup.actions(), output[1], 1);
    setup.close_other_descriptors();
    // Its own process group, so a tool that is a script can be stopped with its children.
    posix_spawnattr_setpgroup(setup.attributes(), 0);
    setup.reset_signals(POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv = argument_pointers(arguments);
    pid_t pid = 0;
    // Our write end is closed right after spawning, whether or not it worked; while we hold it,
    // read never sees end of file.
    const int error_number = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
    ::close(output[1]);
    if (error_number != 0) {
        ::close(output[0]);
        return make_error(system_message(error_number));
    }

    // Each pass waits only for what is left: with 2000 ms allowed and 1500 ms gone, poll waits at
    // most 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    std::string text;
    bool timed_out = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd readable{output[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll failure other than EINTR also ends the loop, but it does not count as a timeout.
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        char buffer[1024];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (text.size() < maximum_query_output)
            text.append(buffer, static_cast<size_t>(count));
    }
    ::close(output[0]);
    // The negative pid addresses the process group set up above, so a script's children are killed
    // too.
    if (timed_out)
        ::kill(-pid, SIGKILL);
    const int status = wait_for(pid);
    if (timed_out)
        return make_error(system_message(ETIMEDOUT));
    // A tool ended by a signal or exiting non-zero fails, with arguments[0] named in the text.
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return make_error(arguments[0] + " did not succeed");
    return text;
}

}  // namespace fig
