/*
 * Publishing threads append to a bounded, numbered history of events, and adopting threads queue
 * sockets, both under one mutex; each then writes to an eventfd to wake the single thread in
 * run(). That thread waits on epoll for the wakeup, for client hangups and for writability, and it
 * copies new sockets and new events into each stream's pending text. Each stream records the
 * number of the next event it is owed. A stream that has fallen behind the kept history gets one
 * "everything changed" event instead of the lost ones. Sends never block: whatever a socket
 * refuses waits until epoll reports it writable, and close() sets a flag that the thread acts on
 * during its next pass.
 */
#include "host/http/events.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <list>
#include <unordered_map>

namespace fig {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Events a slow reader may fall behind by before it is told to scan everything instead.
constexpr size_t kept_events = 256;
// A comment line now and then lets a dead connection be noticed and closed.
constexpr auto keep_alive_interval = 15s;

// The event sent in place of the events a stream has missed: a change with everything set and no
// items.
constexpr const char* missed_events = "{\"type\":\"changed\",\"everything\":true,\"items\":[]}";

// Without a length the answer lasts until the connection closes, which is what a stream is.
constexpr const char* stream_head =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-store\r\n"
    "X-Accel-Buffering: no\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: same-origin\r\n"
    "Connection: close\r\n";

}  // namespace

// Only the run thread touches Streams, so it takes no lock; open keeps the order used to evict the
// oldest stream, and by_socket finds a stream from the descriptor that epoll reports.
struct EventStream::Streams {
    struct Open {
        int socket;
        uint64_t next;        // the number of the next event it is to be sent
        std::string pending;  // bytes not yet taken by the socket
        bool watching_output = false;
    };
    int events;
    std::list<Open> open;  // oldest first
    std::unordered_map<int, std::list<Open>::iterator> by_socket;

    // A socket that is not found was already closed, so a second close is a no-op; erasing the
    // list element invalidates any reference the caller still holds to it.
    void close(int socket) {
        const auto found = by_socket.find(socket);
        if (found == by_socket.end())
            return;
        ::epoll_ctl(events, EPOLL_CTL_DEL, socket, nullptr);
        ::close(socket);
        open.erase(found->second);
        by_socket.erase(found);
    }

    // Sends what the socket takes now; the rest waits for it to become writable.
    void flush(Open& stream) {
        while (!stream.pending.empty()) {
            const ssize_t sent =
                ::send(stream.socket, stream.pending.data(), stream.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                stream.pending.erase(0, static_cast<size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // A send that takes nothing, or fails for any other reason, ends the stream; the Open
            // is destroyed, so the caller must not use it afterwards.
            return close(stream.socket);
        }
        // EPOLLOUT is watched only while bytes are waiting, since a writable socket would
        // otherwise be reported on every pass; the MOD call is made only when that need changes.
        const bool want_output = !stream.pending.empty();
        if (want_output != stream.watching_output) {
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP | (want_output ? EPOLLOUT : 0u);
            event.data.fd = stream.socket;
            ::epoll_ctl(events, EPOLL_CTL_MOD, stream.socket, &event);
            stream.watching_output = want_output;
        }
    }
};

EventStream::EventStream(size_t most_streams) : most_streams_(most_streams) {
    events_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    ::epoll_ctl(events_, EPOLL_CTL_ADD, wake_, &event);
    // The thread starts last, because run() uses the epoll descriptor and the eventfd from its
    // first moment.
    thread_ = std::thread([this] { run(); });
}

EventStream::~EventStream() {
    // close() only wakes the thread, and the thread closes its own streams when it leaves; sockets
    // still queued in adopted_ are closed here once it has joined.
    close();
    if (thread_.joinable())
        thread_.join();
    for (const Adopted& stream : adopted_)
        ::close(stream.socket);
    ::close(events_);
    ::close(wake_);
}

void EventStream::publish(std::string json) {
    {
        std::lock_guard lock(mutex_);
        recent_.push_back(std::move(json));
        if (recent_.size() > kept_events)
            recent_.pop_front();
        // next_number_ counts every event ever published, while recent_ keeps at most kept_events
        // of them; after 300 events recent_ holds 256, and the oldest kept number is 300 - 256 =
        // 44.
        ++next_number_;
    }
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void EventStream::adopt(int socket, std::string extra_headers) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            ::close(socket);
            return;
        }
        // The first bytes send the headers, so the page's EventSource opens at once.
        adopted_.push_back({socket, next_number_, stream_head + extra_headers + "\r\n: open\n\n"});
    }
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void EventStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void EventStream::run() {
    Streams streams{events_, {}, {}};
    std::vector<epoll_event> happened(256);
    std::vector<char> ignored(4096);
    auto next_keep_alive = Clock::now() + keep_alive_interval;
    while (true) {
        // The wait lasts only until the next keep-alive is due, rounded up so the thread does not
        // wake early and spin; a deadline already past gives a zero timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_keep_alive - Clock::now());
        const int count = ::epoll_wait(events_, happened.data(), static_cast<int>(happened.size()),
                                       static_cast<int>(std::max<int64_t>(0, left.count())));
        // An epoll failure other than a signal ends the loop, and every stream is closed.
        if (count < 0 && errno != EINTR)
            break;
        for (int index = 0; index < count; ++index) {
            const epoll_event& event = happened[static_cast<size_t>(index)];
            const int socket = event.data.fd;
            if (socket == wake_) {
                uint64_t ignored_count = 0;
                (void)!::read(wake_, &ignored_count, sizeof ignored_count);
                continue;
            }
            const auto found = streams.by_socket.find(socket);
            if (found == streams.by_socket.end())
                continue;
            // A hangup or error is acted on before any read, so a dead socket is closed without
            // another system call.
            if (event.events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                streams.close(socket);
                continue;
            }
            if (event.events & EPOLLIN) {
                // A stream's client has nothing more to say; whatever it sends is dropped.
                const ssize_t got = ::recv(socket, ignored.data(), ignored.size(), MSG_DONTWAIT);
                // A recv of 0 means the client has closed; EAGAIN or EINTR only means there was
                // nothing to read now.
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                    streams.close(socket);
                    continue;
                }
            }
            if (event.events & EPOLLOUT)
                streams.flush(*found->second);
        }

        // New streams and new events, under the lock only while copying.
        std::vector<Adopted> arrived;
        bool closing = false;
        {
            std::lock_guard lock(mutex_);
            arrived.swap(adopted_);
            closing = closed_;
            if (!closing) {
                for (Adopted& stream : arrived) {
                    epoll_event event{};
                    event.events = EPOLLIN | EPOLLRDHUP;
                    event.data.fd = stream.socket;
                    if (::epoll_ctl(events_, EPOLL_CTL_ADD, stream.socket, &event) != 0) {
                        ::close(stream.socket);
                        continue;
                    }
                    streams.open.push_back({stream.socket, stream.next, std::move(stream.head)});
                    streams.by_socket[stream.socket] = std::prev(streams.open.end());
                    while (streams.open.size() > most_streams_)
                        streams.close(streams.open.front().socket);
                }
                // Streams still sending earlier bytes take the next events once those are out.
                const uint64_t oldest = next_number_ - recent_.size();
                for (Streams::Open& stream : streams.open) {
                    // A stream that is owed nothing, or has more than 64 KiB still unsent, is
                    // skipped; it keeps its number and catches up on a later pass, through the
                    // missed-events line if the history has moved past it meanwhile.
                    if (stream.next == next_number_ || stream.pending.size() > 64 * 1024)
                        continue;
                    // With oldest 44 and a stream at 30, events 30 to 43 are gone, so the stream
                    // gets one missed-events line and resumes at 44; the rest are found at index
                    // next minus oldest.
                    if (stream.next < oldest) {
                        stream.pending += std::string("data: ") + missed_events + "\n\n";
                        stream.next = oldest;
                    }
                    for (; stream.next < next_number_; ++stream.next)
                        stream.pending += "data: " + recent_[stream.next - oldest] + "\n\n";
                }
            }
        }
        if (closing) {
            for (const Adopted& stream : arrived)
                ::close(stream.socket);
            break;
        }
        // A keep-alive comment goes only to streams with nothing pending, since bytes already
        // waiting will test the connection anyway.
        if (Clock::now() >= next_keep_alive) {
            for (Streams::Open& stream : streams.open)
                if (stream.pending.empty())
                    stream.pending = ": still here\n\n";
            next_keep_alive = Clock::now() + keep_alive_interval;
        }
        for (auto position = streams.open.begin(); position != streams.open.end();) {
            // The iterator moves on before the flush, because flush can erase this element.
            Streams::Open& stream = *position++;  // flush may close it
            // Streams already watching for output are left to their EPOLLOUT report.
            if (!stream.pending.empty() && !stream.watching_output)
                streams.flush(stream);
        }
    }
    while (!streams.open.empty())
        streams.close(streams.open.front().socket);
}

}  // namespace fig
