#pragma once
// The server-sent event stream of library changes (GET /events). Once a request for it has
// passed the access checks, its connection is handed to this one thread, which holds every
// open stream (one per page) on epoll: an open stream holds no worker, so any number of open
// pages leave every other route answering.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fig {

class EventStream {
public:
    // Past most_streams open streams the oldest is closed (its page's EventSource opens a
    // new one, as after any break).
    explicit EventStream(size_t most_streams = 1024);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Any thread. Every open stream sends json as one event.
    void publish(std::string json);
    // Any thread: takes over a connected socket whose request was read whole, answers it
    // with an endless text/event-stream (extra_headers, each ending in CRLF, beside the
    // usual ones) and streams every event published from now on.
    void adopt(int socket, std::string extra_headers);
    // Ends every stream and the thread. Any thread.
    void close();

private:
    struct Streams;
    void run();

    std::mutex mutex_;
    std::deque<std::string> recent_;  // the last events, oldest first
    uint64_t next_number_ = 0;        // the number the next published event gets
    struct Adopted {
        int socket;
        uint64_t next;
        std::string head;
    };
    std::vector<Adopted> adopted_;
    bool closed_ = false;
    size_t most_streams_;
    int events_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

}  // namespace fig
