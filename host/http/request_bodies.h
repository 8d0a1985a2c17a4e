#pragma once
// How much a request may carry, and the memory all bodies held at once may take. A page
// call is JSON that the host must hold whole; only dropped files are large, and those are
// streamed to disk as they come.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace fig {

// The largest legitimate command call carries a foundation image as base64.
inline constexpr uint64_t largest_command_call = 64ull << 20;
// Plug-in calls carry a path, an address or an API key.
inline constexpr uint64_t largest_plugin_call = 1ull << 20;
// A dropped file, streamed to disk.
inline constexpr uint64_t largest_upload = 16ull << 30;
// Bodies held in memory by all connections together.
inline constexpr uint64_t bodies_in_memory = 256ull << 20;

// The most a request may carry: 0 for a GET or HEAD and for routes that take no body.
uint64_t body_limit(std::string_view method, std::string_view path);

// A request's declared Content-Length; nothing when absent (chunked, or no body), and the
// largest value when it is not a plain number, so that it is refused as too large.
std::optional<uint64_t> declared_length(const httplib::Request& request);

// A body may follow the head: a Content-Length other than 0, or any Transfer-Encoding.
bool has_body(const httplib::Request& request);

// Memory for bodies that must be held whole, shared by every connection.
class BodyBudget {
public:
    explicit BodyBudget(uint64_t total) : left_(total) {}
    bool reserve(uint64_t bytes);
    void release(uint64_t bytes);

private:
    std::atomic<uint64_t> left_;
};

enum class BodyReading { Complete, TooLarge, NoMemory, Broken };

// A body held whole in memory, counted against the budget for as long as it lives.
class HeldBody {
public:
    explicit HeldBody(BodyBudget& budget) : budget_(budget) {}
    ~HeldBody() { budget_.release(reserved_); }
    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;

    // Reads the body whole, stopping (without reading the rest) as soon as it passes limit
    // or the budget runs out. A declared length is reserved before the first byte is read.
    BodyReading read(const httplib::Request& request, const httplib::ContentReader& reader, uint64_t limit);
    const std::string& text() const { return text_; }

private:
    bool reserve_up_to(uint64_t size);

    BodyBudget& budget_;
    uint64_t reserved_ = 0;
    std::string text_;
};

}  // namespace fig
