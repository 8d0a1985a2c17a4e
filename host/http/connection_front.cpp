/*
 * Runs an epoll-driven front for a loopback HTTP server. One thread accepts connections and
 * watches idle ones until a whole request head has come, then queues the socket with that head for
 * a pool of workers that run the handler on a ConnectionStream. Workers send kept or to-be-drained
 * sockets back through `returned` and an eventfd wake-up, and the front watches them again or
 * drains them before closing. The ready queue, returned, in_progress and workers_stop are shared
 * under the mutex; the deadline lists and their indexes belong to the front thread. bind must
 * succeed before serve. stop ends the loop, after which serve shuts down sockets in progress,
 * joins the workers and closes what remains.
 */
#include "host/http/connection_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/system_error.h"

namespace fig {
namespace {

using Clock = std::chrono::steady_clock;

// These are set by the handler through the functions below and reset by work before each request,
// so each worker marks only the connection it is answering. Closing means drain, then close;
// released means the handler has taken the socket.
thread_local bool closing_after_request = false;
thread_local bool released_after_request = false;
thread_local int socket_being_answered = -1;

// Capped at one day, 86,400,000 ms, so the conversion to int for poll cannot overflow.
int milliseconds_of(std::chrono::milliseconds duration) {
    return static_cast<int>(std::min<int64_t>(duration.count(), 24 * 60 * 60 * 1000));
}

// Waits until the socket is readable (events POLLIN) or writable (POLLOUT); false on timeout.
bool wait_for(int socket, short events, std::chrono::milliseconds timeout) {
    // After EINTR the poll restarts with the whole timeout again.
    pollfd entry{socket, events, 0};
    while (true) {
        const int ready = ::poll(&entry, 1, milliseconds_of(timeout));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// For a family other than IPv4 or IPv6, ip becomes empty and port keeps its value.
void describe_address(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text);
        port = ntohs(ipv4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
        port = ntohs(ipv6.sin6_port);
    }
    ip = text;
}

// The end of the request's head (after the blank line), or 0 when it has not all arrived.
size_t end_of_head(std::string_view bytes) {
    // For "GET / HTTP/1.1\r\nHost: x\r\n\r\nbody" it returns the offset of "body". A head ends at
    // 4 or later, so 0 can mean "not yet".
    const size_t blank_line = bytes.find("\r\n\r\n");
    return blank_line == std::string_view::npos ? 0 : blank_line + 4;
}

// One nonblocking send: whatever does not fit the socket's buffer is dropped. MSG_NOSIGNAL keeps a
// closed peer from raising SIGPIPE.
void send_and_close(int socket, std::string_view answer) {
    (void)!::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(socket);
}

}  // namespace

// Read by work once the handler returns: the answered connection is then drained and closed
// instead of kept.
void close_connection_after_request() { closing_after_request = true; }

// work then neither closes nor returns the socket; the caller owns it from here.
void release_connection_after_request() { released_after_request = true; }

// False outside a handler's call. Otherwise a zero-timeout poll reports whether the peer has
// half-closed, hung up or failed.
bool client_has_gone() {
    if (socket_being_answered < 0)
        return false;
    pollfd entry{socket_being_answered, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// --- the stream ---------------------------------------------------------------------------

ConnectionStream::ConnectionStream(int socket, std::string headers, const ConnectionLimits& limits)
    : socket_(socket), headers_(std::move(headers)), limits_(limits) {}

// Head bytes still buffered count as readable without touching the socket.
bool ConnectionStream::is_readable() const {
    return headers_read_ < headers_.size() || wait_for(socket_, POLLIN, limits_.body_read_timeout);
}

bool ConnectionStream::is_writable() const { return wait_for(socket_, POLLOUT, limits_.write_timeout); }

// Serves the head the front already took from the kernel first, then the socket, so the handler
// reads the request from its first byte. It returns -1 on timeout and 0 when the peer closed.
ssize_t ConnectionStream::read(char* buffer, size_t size) {
    if (headers_read_ < headers_.size()) {
        const size_t count = std::min(size, headers_.size() - headers_read_);
        std::copy_n(headers_.data() + headers_read_, count, buffer);
        headers_read_ += count;
        return static_cast<ssize_t>(count);
    }
    while (true) {
        if (!wait_for(socket_, POLLIN, limits_.body_read_timeout))
            return -1;
        // The socket is nonblocking, so recv can still say EAGAIN after poll; it is retried.
        const ssize_t count = ::recv(socket_, buffer, size, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return count;
    }
}

// It may send fewer bytes than asked and returns that count, or -1 when the socket stays
// unwritable past the write timeout.
ssize_t ConnectionStream::write(const char* buffer, size_t size) {
    while (true) {
        if (!wait_for(socket_, POLLOUT, limits_.write_timeout))
            return -1;
        const ssize_t count = ::send(socket_, buffer, size, MSG_NOSIGNAL);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return count;
    }
}

// When getpeername fails, ip and port keep whatever the caller gave them.
void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        describe_address(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        describe_address(address, ip, port);
}

// --- the front ----------------------------------------------------------------------------

struct ConnectionFront::State {
    // One byte over header_bytes, so a peek that fills the buffer without a blank line proves the
    // head too long.
    State(ConnectionLimits given_limits, Handler given_handler)
        : limits(given_limits), handler(std::move(given_handler)), peek_buffer(limits.header_bytes + 1) {}

    // requests_served carries the count across keep-alive rounds, so requests_per_connection holds
    // over the whole connection.
    struct Waiting {
        int socket;
        size_t requests_served;
        Clock::time_point deadline;
        // Draining only: the bytes read and dropped so far.
        size_t drained = 0;
    };
    // headers holds the head already consumed from the kernel; the body, if any, is still in the
    // socket.
    struct Ready {
        int socket;
        size_t requests_served;
        std::string headers;
    };

    ConnectionLimits limits;
    Handler handler;
    int listening = -1;
    int events = -1;
    // An eventfd that workers and stop write to, so that epoll_wait returns.
    int wake = -1;
    std::atomic<bool> stopping = false;
    std::vector<char> peek_buffer;

    // The front's own thread only. One timeout for each list, so each is in deadline order.
    std::list<Waiting> waiting;
    // Each socket's node in waiting, for removal without a search. Entries are appended at now
    // plus one fixed timeout, so the list stays in deadline order.
    std::unordered_map<int, std::list<Waiting>::iterator> waiting_by_socket;
    // Connections answered before their request was read whole: their rest is read and
    // dropped for a moment before they close. Closed at once, the unread bytes would make
    // the kernel reset the connection, and the client could lose the answer.
    std::list<Waiting> draining;
    std::unordered_map<int, std::list<Waiting>::iterator> draining_by_socket;

    std::mutex mutex;
    std::condition_variable work_arrived;
    std::deque<Ready> ready;
    // keep false means the front drains the socket and then closes it.
    struct Returned {
        int socket;
        size_t requests_served;
        bool keep;
    };
    std::vector<Returned> returned;
    // Sockets now in a handler, so serve can shut them down when stopping.
    std::set<int> in_progress;
    bool workers_stop = false;

    // Adds one to the eventfd counter; take_returned's read resets it, so many wake-ups before the
    // front runs cost one pass.
    void wake_front() {
        const uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }

    using Deadlines = std::list<Waiting>;
    using DeadlineIndex = std::unordered_map<int, Deadlines::iterator>;

    // Edge-triggered: the front hears of new bytes and of the peer closing.
    bool watch(int socket) {
        // Edge-triggered, it reports only bytes that arrive after this point. Bytes already
        // buffered need an explicit look_at or drain.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = socket;
        return ::epoll_ctl(events, EPOLL_CTL_ADD, socket, &event) == 0;
    }

    // Takes a socket off one of the deadline lists and out of epoll; false when it was not
    // on that list.
    bool take_off(Deadlines& list, DeadlineIndex& index, int socket) {
        // Removed from epoll and the list, not closed. Callers decide whether to close.
        const auto found = index.find(socket);
        if (found == index.end())
            return false;
        ::epoll_ctl(events, EPOLL_CTL_DEL, socket, nullptr);
        list.erase(found->second);
        index.erase(found);
        return true;
    }

    void start_waiting(int socket, size_t requests_served) {
        // With, say, a limit of 100, the 101st connection first lets the oldest show whether its
        // head has arrived. If not, it is closed to make room.
        if (waiting.size() >= limits.waiting_connections) {
            // Its head may have come in the very batch of events being handled (hundreds of
            // pages connecting at once): then it is a request, not a connection left idle.
            const int oldest = waiting.front().socket;
            look_at(oldest);
            if (waiting_by_socket.count(oldest))
                close_waiting(oldest);
        }
        if (!watch(socket)) {
            ::close(socket);
            return;
        }
        waiting.push_back({socket, requests_served, Clock::now() + limits.header_timeout});
        // The index points at the node just appended.
        waiting_by_socket[socket] = std::prev(waiting.end());
    }

    // Out of the front's hands; the socket stays open.
    void stop_waiting(int socket) { take_off(waiting, waiting_by_socket, socket); }

    void close_waiting(int socket) {
        stop_waiting(socket);
        ::close(socket);
    }

    void start_draining(int socket) {
        if (draining.size() >= limits.waiting_connections)
            close_draining(draining.front().socket);
        ::shutdown(socket, SHUT_WR);
        if (!watch(socket)) {
            ::close(socket);
            return;
        }
        draining.push_back({socket, 0, Clock::now() + limits.drain_time});
        draining_by_socket[socket] = std::prev(draining.end());
        // Bytes may already be buffered, and the edge-triggered watch would never announce them.
        drain(socket);
    }

    void close_draining(int socket) {
        if (take_off(draining, draining_by_socket, socket))
            ::close(socket);
    }

    // Reads until EAGAIN, as edge triggering needs; end of file or an error closes at once. Past
    // drain_bytes the socket leaves epoll but stays on the list until its deadline closes it.
    void drain(int socket) {
        const auto found = draining_by_socket.find(socket);
        if (found == draining_by_socket.end())
            return;
        size_t& drained = found->second->drained;
        while (true) {
            const ssize_t count = ::recv(socket, peek_buffer.data(), peek_buffer.size(), 0);
            if (count > 0) {
                drained += static_cast<size_t>(count);
                // Past the bound the rest stays unread: the client's sending stalls while
                // it still has until the deadline to read the answer.
                if (drained > limits.drain_bytes) {
                    ::epoll_ctl(events, EPOLL_CTL_DEL, socket, nullptr);
                    return;
                }
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                return;
            return close_draining(socket);
        }
    }

    // Accepts until the backlog is empty. When descriptors run out, closing the oldest idle
    // connection frees one for the next try. With none waiting, it returns, and the
    // level-triggered listener reports the backlog again.
    void accept_all() {
        while (true) {
            const int socket = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket >= 0) {
                const int on = 1;
                ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                start_waiting(socket, 0);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
                close_waiting(waiting.front().socket);
                continue;
            }
            return;
        }
    }

    // Edge-triggered: called when new bytes have come. They are only peeked at until the
    // whole head is there, so the worker's httplib reads the request from its first byte.
    void look_at(int socket) {
        const auto found = waiting_by_socket.find(socket);
        if (found == waiting_by_socket.end())
            return;
        // MSG_PEEK leaves the bytes in the kernel; recv returning 0 means the peer closed.
        const ssize_t count = ::recv(socket, peek_buffer.data(), peek_buffer.size(), MSG_PEEK);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0)
            return close_waiting(socket);
        const size_t head = end_of_head(std::string_view(peek_buffer.data(), static_cast<size_t>(count)));
        if (head == 0) {
            // With header_bytes 8192, the peek takes up to 8193 bytes; 8193 bytes without a blank
            // line get 431. A shorter partial head waits for the next edge.
            if (static_cast<size_t>(count) > limits.header_bytes) {
                stop_waiting(socket);
                send_and_close(socket,
                               "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
                               "Content-Length: 0\r\n\r\n");
            }
            return;
        }
        const size_t requests_served = found->second->requests_served;
        stop_waiting(socket);
        std::string headers(head, '\0');
        // This recv consumes exactly the head, leaving any body in the socket for the worker's
        // stream; a short read closes the connection.
        if (::recv(socket, headers.data(), head, 0) != static_cast<ssize_t>(head)) {
            ::close(socket);
            return;
        }
        {
            std::lock_guard lock(mutex);
            ready.push_back({socket, requests_served, std::move(headers)});
        }
        work_arrived.notify_one();
    }

    // Resets the eventfd counter, then swaps the list out so the lock is held only for the swap.
    void take_returned() {
        uint64_t count = 0;
        (void)!::read(wake, &count, sizeof count);
        std::vector<Returned> sockets;
        {
            std::lock_guard lock(mutex);
            sockets.swap(returned);
        }
        for (const Returned& connection : sockets) {
            if (!connection.keep) {
                start_draining(connection.socket);
                continue;
            }
            start_waiting(connection.socket, connection.requests_served);
            // Bytes of the next request may have come while the worker still had it: no
            // new edge would announce them.
            look_at(connection.socket);
        }
    }

    // Both lists are in deadline order, so each loop stops at the first entry still in time.
    void close_expired() {
        const auto now = Clock::now();
        while (!waiting.empty() && waiting.front().deadline <= now)
            close_waiting(waiting.front().socket);
        while (!draining.empty() && draining.front().deadline <= now)
            close_draining(draining.front().socket);
    }

    // Returns -1 with both lists empty, so epoll_wait blocks until an event. Rounding up means 0.4
    // ms left waits 1 ms rather than spinning at 0.
    int wait_milliseconds() const {
        std::optional<Clock::time_point> next;
        for (const std::list<Waiting>* list : {&waiting, &draining})
            if (!list->empty() && (!next || list->front().deadline < *next))
                next = list->front().deadline;
        if (!next)
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        return std::max(0, milliseconds_of(left));
    }

    void work() {
        while (true) {
            Ready request;
            {
                std::unique_lock lock(mutex);
                work_arrived.wait(lock, [this] { return workers_stop || !ready.empty(); });
                if (workers_stop)
                    return;
                request = std::move(ready.front());
                ready.pop_front();
                in_progress.insert(request.socket);
            }
            // With requests_per_connection 100 and 99 served, last is true: the handler is told,
            // and the connection is not kept.
            const bool last = request.requests_served + 1 >= limits.requests_per_connection;
            ConnectionStream stream(request.socket, std::move(request.headers), limits);
            closing_after_request = false;
            released_after_request = false;
            socket_being_answered = request.socket;
            bool keep = false;
            try {
                // After an exception the socket is drained if close_connection_after_request was
                // called, else closed.
                keep = handler(stream, last) && !last && !closing_after_request;
            } catch (...) {
                keep = false;
            }
            socket_being_answered = -1;
            // The lock is held to the end of this round, so erasing in_progress and pushing to
            // returned happen together for serve.
            std::lock_guard lock(mutex);
            in_progress.erase(request.socket);
            if (released_after_request) {
                // Someone else's now.
            } else if ((keep || closing_after_request) && !workers_stop) {
                returned.push_back({request.socket, request.requests_served + 1, keep});
                wake_front();
            } else {
                ::close(request.socket);
            }
        }
    }

    // Returns false when epoll_wait fails with anything but EINTR. Expired deadlines are checked
    // after every batch, including timeouts with no events.
    bool run_loop() {
        std::vector<epoll_event> happened(128);
        while (!stopping) {
            const int count = ::epoll_wait(events, happened.data(), static_cast<int>(happened.size()), wait_milliseconds());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            for (int index = 0; index < count; ++index) {
                const int socket = happened[static_cast<size_t>(index)].data.fd;
                if (socket == listening)
                    accept_all();
                else if (socket == wake)
                    take_returned();
                else if (draining_by_socket.count(socket))
                    drain(socket);
                else
                    look_at(socket);
            }
            close_expired();
        }
        return true;
    }
};

ConnectionFront::ConnectionFront(ConnectionLimits limits, Handler handler)
    : state_(std::make_unique<State>(limits, std::move(handler))) {}

// Only the front's own descriptors are closed here; client sockets are closed by serve.
ConnectionFront::~ConnectionFront() {
    for (const int descriptor : {state_->listening, state_->events, state_->wake})
        if (descriptor >= 0)
            ::close(descriptor);
}

// Listens only on 127.0.0.1. Port 0 lets the kernel choose, and getsockname reads the port
// actually bound, which is returned. Descriptors made before a failure stay in state for the
// destructor to close.
Result<int> ConnectionFront::bind(int port) {
    State& state = *state_;
    state.events = ::epoll_create1(EPOLL_CLOEXEC);
    state.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    state.listening = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (state.events < 0 || state.wake < 0 || state.listening < 0)
        return make_error(system_message(errno));
    const int on = 1;
    ::setsockopt(state.listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(state.listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state.listening, SOMAXCONN) != 0)
        return make_error(system_message(errno));
    socklen_t length = sizeof address;
    if (::getsockname(state.listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return make_error(system_message(errno));
    // The listener and the eventfd are level-triggered, unlike client sockets.
    for (const int descriptor : {state.listening, state.wake}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = descriptor;
        if (::epoll_ctl(state.events, EPOLL_CTL_ADD, descriptor, &event) != 0)
            return make_error(system_message(errno));
    }
    return static_cast<int>(ntohs(address.sin_port));
}

bool ConnectionFront::serve() {
    State& state = *state_;
    if (state.listening < 0)
        return false;
    // Workers hold a reference to state; all are joined before serve returns.
    std::vector<std::thread> workers;
    for (size_t index = 0; index < state.limits.worker_threads; ++index)
        workers.emplace_back([&state] { state.work(); });

    const bool served = state.run_loop();

    {
        std::lock_guard lock(state.mutex);
        state.workers_stop = true;
        // Requests in progress end at once rather than after their timeouts.
        for (const int socket : state.in_progress)
            ::shutdown(socket, SHUT_RDWR);
    }
    state.work_arrived.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    // The workers are joined, so the lists and queues are touched by this thread alone; requests
    // still queued are closed unanswered.
    while (!state.waiting.empty())
        state.close_waiting(state.waiting.front().socket);
    while (!state.draining.empty())
        state.close_draining(state.draining.front().socket);
    for (const State::Returned& connection : state.returned)
        ::close(connection.socket);
    state.returned.clear();
    for (const State::Ready& request : state.ready)
        ::close(request.socket);
    state.ready.clear();
    return served;
}

// Touches only the atomic flag and the eventfd, so another thread may call it while serve runs.
void ConnectionFront::stop() {
    state_->stopping = true;
    if (state_->wake >= 0)
        state_->wake_front();
}

}  // namespace fig
