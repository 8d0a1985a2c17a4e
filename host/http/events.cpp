#include "host/http/events.h"

#include <httplib.h>

#include <chrono>
#include <memory>

namespace fig {
namespace {

using namespace std::chrono_literals;

// Events a slow reader may fall behind by before it is told to scan everything instead.
constexpr size_t kept_events = 256;
// A comment line now and then lets a dead connection be noticed and its thread freed.
constexpr auto keep_alive_interval = 15s;

constexpr const char* missed_events = "{\"type\":\"changed\",\"everything\":true,\"items\":[]}";

}  // namespace

struct EventStreamReader {
    EventStream& stream;
    uint64_t next;
    bool opened = false;

    // Waits for the next events and writes them; false ends the stream.
    bool write_next(httplib::DataSink& sink) {
        std::string text;
        {
            std::unique_lock lock(stream.mutex_);
            stream.changed_.wait_for(lock, keep_alive_interval,
                                     [&] { return stream.closed_ || stream.next_number_ > next; });
            if (stream.closed_)
                return false;
            const uint64_t oldest = stream.next_number_ - stream.recent_.size();
            if (next < oldest) {
                text = std::string("data: ") + missed_events + "\n\n";
                next = oldest;
            }
            for (; next < stream.next_number_; ++next)
                text += "data: " + stream.recent_[next - oldest] + "\n\n";
        }
        if (text.empty())
            text = ": still here\n\n";
        return sink.write(text.data(), text.size());
    }
};

void EventStream::publish(std::string json) {
    {
        std::lock_guard lock(mutex_);
        recent_.push_back(std::move(json));
        if (recent_.size() > kept_events)
            recent_.pop_front();
        ++next_number_;
    }
    changed_.notify_all();
}

void EventStream::attach(httplib::Response& response) {
    uint64_t first = 0;
    {
        std::lock_guard lock(mutex_);
        first = next_number_;
    }
    auto reader = std::make_shared<EventStreamReader>(EventStreamReader{*this, first});
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider("text/event-stream", [reader](size_t, httplib::DataSink& sink) {
        // The first bytes send the headers, so the page's EventSource opens at once.
        if (!reader->opened) {
            reader->opened = true;
            return sink.write(": open\n\n", 8);
        }
        return reader->write_next(sink);
    });
}

void EventStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

}  // namespace fig
