#pragma once
// A request's head read without httplib, for the one route answered before it (the event
// stream, whose connection leaves the workers): request line and header fields.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fig {

struct RequestHead {
    std::string method;
    std::string target;  // still percent-encoded
    std::vector<std::pair<std::string, std::string>> fields;

    // Header names compare without case.
    size_t count(std::string_view name) const;
    // The first field of that name, or empty.
    std::string value(std::string_view name) const;
};

// head: up to and including the blank line. Malformed lines are left out.
RequestHead parse_request_head(std::string_view head);

// GET of /events, with or without a query.
bool is_event_stream_request(std::string_view head);

// The value of a query parameter of target, percent-decoded; empty when absent.
std::string query_parameter(std::string_view target, std::string_view name);
bool has_query_parameter(std::string_view target, std::string_view name);

// The reason phrase of the few statuses answered this way.
const char* status_message(int status);

}  // namespace fig
