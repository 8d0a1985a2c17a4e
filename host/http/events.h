#pragma once
// The server-sent event stream of library changes (GET /events). Each page holds one
// connection, and so one of the server's threads, while it is open.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace httplib {
struct Response;
}

namespace fig {

class EventStream {
public:
    // Any thread. Every open stream sends json as one event.
    void publish(std::string json);
    // Makes response an endless text/event-stream that ends when the browser goes or at close().
    void attach(httplib::Response& response);
    // Ends every stream, so the server's threads can finish. Any thread.
    void close();

private:
    friend struct EventStreamReader;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> recent_;  // the last events, oldest first
    uint64_t next_number_ = 0;        // the number the next published event gets
    bool closed_ = false;
};

}  // namespace fig
