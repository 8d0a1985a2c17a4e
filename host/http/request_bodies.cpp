/*
 * Decides how large a request body may be and holds bodies against one shared memory budget.
 * body_limit and declared_length let the server refuse a body before reading it. HeldBody::read
 * then reserves from BodyBudget as bytes arrive, and the HeldBody gives its reservation back when
 * destroyed.
 */
#include "host/http/request_bodies.h"

#include <limits>

namespace fig {

uint64_t body_limit(std::string_view method, std::string_view path) {
    // Any body on a method other than POST gets a limit of 0 and is refused.
    if (method != "POST")
        return 0;
    if (path == "/invoke")
        return largest_command_call;
    if (path == "/plugin")
        return largest_plugin_call;
    if (path == "/upload")
        return largest_upload;
    return 0;
}

std::optional<uint64_t> declared_length(const httplib::Request& request) {
    if (!request.has_header("Content-Length"))
        return std::nullopt;
    const std::string text = request.get_header_value("Content-Length");
    // Allowing at most 19 digits keeps stoull from overflowing: 9999999999999999999 is still below
    // 2^64.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::numeric_limits<uint64_t>::max();
    return std::stoull(text);
}

bool has_body(const httplib::Request& request) {
    const auto length = declared_length(request);
    return (length && *length > 0) || request.has_header("Transfer-Encoding");
}

bool BodyBudget::reserve(uint64_t bytes) {
    uint64_t left = left_.load();
    // A failed compare_exchange_weak reloads left, so the test is redone against the current
    // value.
    do {
        if (left < bytes)
            return false;
    } while (!left_.compare_exchange_weak(left, left - bytes));
    return true;
}

void BodyBudget::release(uint64_t bytes) { left_ += bytes; }

bool HeldBody::reserve_up_to(uint64_t size) {
    // Only the growth is reserved: with 100 bytes already held and a size of 150, 50 more are
    // reserved.
    if (size <= reserved_)
        return true;
    if (!budget_.reserve(size - reserved_))
        return false;
    reserved_ = size;
    return true;
}

BodyReading HeldBody::read(const httplib::Request& request, const httplib::ContentReader& reader, uint64_t limit) {
    if (const auto declared = declared_length(request)) {
        if (*declared > limit)
            return BodyReading::TooLarge;
        if (!reserve_up_to(*declared))
            return BodyReading::NoMemory;
        text_.reserve(*declared);
    }
    BodyReading outcome = BodyReading::Complete;
    const bool read = reader([&](const char* data, size_t length) {
        if (text_.size() + length > limit) {
            outcome = BodyReading::TooLarge;
            return false;
        }
        if (!reserve_up_to(text_.size() + length)) {
            outcome = BodyReading::NoMemory;
            return false;
        }
        text_.append(data, length);
        return true;
    });
    // The reader stopping for none of the reasons above means the body ended early.
    if (!read && outcome == BodyReading::Complete)
        outcome = BodyReading::Broken;
    return outcome;
}

}  // namespace fig
