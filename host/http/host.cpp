/*
 * Runs the serve command. It parses options, finds the page's folder, raises the descriptor limit,
 * loads the secret the access token is derived from, and binds on the given, kept or any free
 * port. It then serves until SIGINT or SIGTERM. The signal handler writes a byte to a pipe; a
 * stopper thread waits on that pipe and calls stop() repeatedly until serve() returns. The main
 * thread also writes to the pipe after serving, so the stopper always wakes and can be joined. The
 * exit status is 2 for bad arguments, 1 for any other failure and 0 after a normal stop.
 */
#include "host/http/host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/version.h"
#include "host/http/access.h"
#include "host/http/serve_login.h"
#include "host/http/server.h"
#include "host/ui_folder.h"
#include "settings/settings.h"
#include "common/files.h"

extern char** environ;

namespace fig {
namespace {

// Global, because the signal handler can reach no other state: the handler writes to the write end
// and the stopper thread reads the read end.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    // errno is saved and restored, because write can change it underneath the interrupted code.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(stop_pipe[1], &byte, 1);
    errno = saved;
}

struct ServeOptions {
    int port = 0;
    bool port_given = false;
    bool new_token = false;
    bool open_browser = false;
    bool show_help = false;
    bool show_version = false;
};

constexpr const char* serve_synopsis = "Usage: figurarium serve [--port N] [--open] [--new-token]\n";

void print_serve_help(std::ostream& out) {
    out << serve_synopsis
        << "Serve the page on 127.0.0.1 for a browser on this machine (or through an SSH\n"
           "tunnel). The first line printed is the address to open: it carries a token that\n"
           "every request needs. The address stays the same from run to run, so it can be\n"
           "bookmarked: the port is chosen on the first run and kept (another free port is\n"
           "taken, and said so, while it is in use), and the token is derived from a secret\n"
           "kept in the settings folder (serve-secret, readable only by you). Stop with\n"
           "Ctrl+C.\n"
           "\n"
           "Options:\n"
           "      --port N      listen on port N for this run; 0 takes any free port\n"
           "      --open        open the address in the default browser\n"
           "      --new-token   make a new secret: addresses given out before are refused\n"
           "  -h, --help        show this help and exit\n"
           "      --version     print the version and exit\n";
}

// --help and --version end parsing at once, so no argument after them is checked.
Result<ServeOptions> parse_serve_arguments(const std::vector<std::string>& arguments) {
    ServeOptions options;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--help" || argument == "-h") {
            options.show_help = true;
            return options;
        } else if (argument == "--version") {
            options.show_version = true;
            return options;
        } else if (argument == "--open") {
            options.open_browser = true;
        } else if (argument == "--new-token") {
            options.new_token = true;
        } else if (argument == "--port" && index + 1 == arguments.size()) {
            return make_error("--port needs a number from 0 to 65535");
        } else if (argument == "--port") {
            const std::string& value = arguments[++index];
            // At most five digits keeps stoi within range before the 65535 check: "70000" passes
            // the digit test and is refused by the comparison, and "123456" is refused by its
            // length.
            if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) > 65535)
                return make_error("--port needs a number from 0 to 65535, not \"" + value + "\"");
            options.port = std::stoi(value);
            options.port_given = true;
        } else {
            return make_error((argument.starts_with('-') ? "unknown option \"" : "unexpected argument \"") + argument +
                              "\"");
        }
    }
    return options;
}

// The desktop's default browser, started directly (no shell) and reaped in the background.
void open_in_browser(const std::string& address, std::ostream& errors) {
    std::vector<std::string> arguments = {"xdg-open", address};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for xdg-open; only a failure to start it is reported, not whether
    // a browser then opened.
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        errors << "Could not start a browser (xdg-open); open the address above yourself.\n";
        return;
    }
    // Waiting in a detached thread reaps the child so it does not linger as a zombie, without
    // holding up serving.
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
}

}  // namespace

int run_http_host(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    const auto options = parse_serve_arguments(arguments);
    if (!options.ok()) {
        errors << "figurarium serve: " << options.error() << "\n"
               << serve_synopsis << "Run \"figurarium serve --help\" for more.\n";
        return 2;
    }
    if (options.value().show_help) {
        print_serve_help(output);
        return 0;
    }
    if (options.value().show_version) {
        output << version_line() << "\n";
        return 0;
    }
    const auto ui_folder = find_ui_folder();
    if (!ui_folder.ok()) {
        errors << ui_folder.error() << "\n";
        return 1;
    }

    // Every open page holds a connection for its event stream: the usual soft limit of 1024
    // descriptors would be reached long before the host's own bounds.
    rlimit descriptors{};
    // Only the soft limit is raised, to the hard limit or 65536, whichever is lower; a soft limit
    // of 1024 under a hard limit of 524288 becomes 65536. A failed setrlimit is ignored.
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < descriptors.rlim_max &&
        descriptors.rlim_cur < 65536) {
        descriptors.rlim_cur = std::min<rlim_t>(descriptors.rlim_max, 65536);
        (void)::setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    const std::string settings_folder = parent_path(get_config_path());
    const auto secret = load_serve_secret(settings_folder, options.value().new_token);
    if (!secret.ok()) {
        errors << "figurarium serve: " << secret.error() << "\n";
        return 1;
    }

    HttpServerConfig config;
    // A --port option bypasses the stored port entirely; a stored port of 0 means none has been
    // kept yet.
    const int kept_port = options.value().port_given ? 0 : stored_serve_port(settings_folder);
    config.port = options.value().port_given ? options.value().port : kept_port;
    config.ui_folder = ui_folder.value();
    config.token = token_from_secret(secret.value());
    auto server = std::make_unique<HttpServer>(config);
    auto port = server->bind();
    // Falling back to a free port happens only when a kept port was tried; a port given on the
    // command line that cannot be bound ends the run. A fresh HttpServer is built for the second
    // try.
    if (!port.ok() && kept_port != 0) {
        config.port = 0;
        server = std::make_unique<HttpServer>(config);
        port = server->bind();
        if (port.ok())
            errors << "Port " << kept_port << " is in use; serving on port " << port.value()
                   << " for this run (addresses bookmarked with port " << kept_port << " work again once it is free)\n";
    }
    if (!port.ok()) {
        errors << port.error() << "\n";
        return 1;
    }
    // The port is stored only on a run that chose it freely with none kept, so a fallback port
    // never replaces the kept one.
    if (!options.value().port_given && kept_port == 0)
        store_serve_port(settings_folder, port.value());

    // The handler only writes to a pipe (all a signal handler may safely do); a thread
    // reading it stops the server. Libraries may have started threads of their own before
    // this point, so blocking the signals instead would not reach every thread.
    if (::pipe2(stop_pipe, O_CLOEXEC) != 0) {
        errors << "Could not set up the stop signal\n";
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;  // an interrupted accept() would otherwise end the server
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    const std::string address = "http://127.0.0.1:" + std::to_string(port.value()) + "/?token=" + config.token;
    output << "Serving Morvaleth Figurarium at " << address << std::endl;
    if (options.value().open_browser)
        open_in_browser(address, errors);

    // A signal that arrives before the server has started listening would find nothing to
    // stop, so the stop is repeated until serving has ended.
    std::atomic<bool> finished = false;
    // The stopper holds the server by reference; server outlives it because join() comes before
    // main returns.
    std::thread stopper([&server = *server, &finished] {
        char byte = 0;
        while (::read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool served = server->serve();
    finished = true;
    // This byte wakes the stopper when no signal ever came, so join() cannot wait forever; if a
    // signal did come, the stopper has already read past it and sees finished.
    const char wake = 0;
    (void)!::write(stop_pipe[1], &wake, 1);
    stopper.join();
    if (!served) {
        errors << "The server stopped unexpectedly\n";
        return 1;
    }
    return 0;
}

}  // namespace fig
