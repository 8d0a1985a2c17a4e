// What libmicrohttpd gives on this machine for the two answers the HTTP host's speed is
// judged by: a small file through sendfile, and a small JSON answer to a POST. No access
// checks, no routing beyond the method: an upper bound for a host built on it, measured
// beside the real host and nginx by bench/http-floors.sh.
//   mhd_floor PORT FILE
#include <microhttpd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* served_file = nullptr;
constexpr const char answer[] = "{\"ok\":true,\"value\":\"/tmp/library\"}";

MHD_Result respond(void*, MHD_Connection* connection, const char*, const char* method, const char*,
                   const char*, size_t* upload_size, void** state) {
    const bool post = std::strcmp(method, "POST") == 0;
    if (*state == nullptr) {  // headers only so far
        static int marker;
        *state = &marker;
        return MHD_YES;
    }
    if (post && *upload_size != 0) {  // the body, dropped
        *upload_size = 0;
        return MHD_YES;
    }
    MHD_Response* response = nullptr;
    if (post) {
        response = MHD_create_response_from_buffer(sizeof answer - 1, const_cast<char*>(answer), MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, "Content-Type", "application/json");
    } else {
        const int descriptor = ::open(served_file, O_RDONLY | O_CLOEXEC);
        struct stat status {};
        ::fstat(descriptor, &status);
        response = MHD_create_response_from_fd(static_cast<uint64_t>(status.st_size), descriptor);
        MHD_add_response_header(response, "Content-Type", "image/png");
    }
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mhd_floor PORT FILE\n");
        return 2;
    }
    served_file = argv[2];
    MHD_Daemon* daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, static_cast<uint16_t>(std::atoi(argv[1])),
                                          nullptr, nullptr, &respond, nullptr, MHD_OPTION_THREAD_POOL_SIZE, 2u,
                                          MHD_OPTION_CONNECTION_LIMIT, 1024u, MHD_OPTION_END);
    if (!daemon)
        return 1;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    MHD_stop_daemon(daemon);
    return 0;
}
