#pragma once
// The HTTP host's front door. httplib gives every connection a thread of its own from
// accept() on, so connections that trickle their headers, or sit idle between requests,
// each hold a thread until its read timeout, and a few dozen of them starve everyone else.
// The front instead waits for connections on one thread and hands a connection to a worker
// only once its request headers have arrived whole; between requests a kept-alive
// connection comes back to the front rather than holding its worker.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>

#include "common/result.h"

namespace fig {

struct ConnectionLimits {
    // From accepting a connection (or from the end of its previous request) until the
    // request's headers have all arrived.
    std::chrono::milliseconds header_timeout{5000};
    // The longest wait for the next bytes of a body, or for the client to take the next
    // bytes of an answer.
    std::chrono::milliseconds body_read_timeout{5000};
    std::chrono::milliseconds write_timeout{30000};
    // How long the rest of a refused request is read and dropped before its connection
    // closes, so that the client reads the refusal rather than a reset.
    std::chrono::milliseconds drain_time{2000};
    // ...and at most this much of it; the rest is left unread until the time is up. A
    // client that goes on sending a refused body at loopback speed would otherwise push
    // hundreds of megabytes through in that time.
    size_t drain_bytes = 4 * 1024 * 1024;
    // Connections waiting for their headers, new or idle between requests. Every client is
    // 127.0.0.1, so this is the cap for all of them together; past it the connection that
    // has waited longest is closed, so a flood cannot lock out the page. Each costs a
    // descriptor and a few bytes; hundreds of pages may connect in the same instant.
    size_t waiting_connections = 1024;
    size_t header_bytes = 16 * 1024;
    size_t worker_threads = 32;
    size_t requests_per_connection = 1000;
};

// One request's connection as httplib reads and writes it: the headers the front already
// took from the socket first, then the socket itself, each wait bounded.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::string headers, const ConnectionLimits& limits);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* buffer, size_t size) override;
    ssize_t write(const char* buffer, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return socket_; }
    // The request's head as it arrived: request line and header lines, up to the blank line.
    const std::string& head() const { return headers_; }

private:
    int socket_;
    std::string headers_;
    size_t headers_read_ = 0;
    const ConnectionLimits& limits_;
};

// For a handler that answers before it has read the whole request (a refused body): the
// connection is closed after the answer instead of carrying another request, since the
// unread rest of this one would be taken for the next.
void close_connection_after_request();

// For a handler that keeps the connection beyond its request (an event stream served by
// its own thread): the front neither closes it nor takes it back.
void release_connection_after_request();

// For a handler that waits long (a thumbnail being made): whether the client of the request
// this thread is answering has closed its connection, so nobody waits for the answer.
bool client_has_gone();

class ConnectionFront {
public:
    // Answers one request on the stream; true when the connection may carry another.
    using Handler = std::function<bool(ConnectionStream& stream, bool last_request)>;

    ConnectionFront(ConnectionLimits limits, Handler handler);
    ~ConnectionFront();
    ConnectionFront(const ConnectionFront&) = delete;
    ConnectionFront& operator=(const ConnectionFront&) = delete;

    // Binds 127.0.0.1:port (0: any free port) and answers the port bound.
    Result<int> bind(int port);
    // Serves until stop(); false when the listening socket failed.
    bool serve();
    // Any thread, also before serve() has started.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fig
