/*
 * Reads a raw request head as text, for the event-stream request that is answered before httplib
 * sees it. parse_request_head splits out the request line and the header fields.
 * is_event_stream_request recognises that route from the head's first bytes. The query helpers
 * walk the still-encoded target through each_parameter, which stops at the first match.
 */
#include "host/http/request_head.h"


#include "common/asset_url.h"
#include "host/http/header_text.h"

namespace fig {
namespace {

// Each "name=value" of the query, until visit answers true.
template <typename Visit>
void each_parameter(std::string_view target, Visit visit) {
    // Everything after the first '?' is the query; without one, no parameter is visited.
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return;
    std::string_view query = target.substr(mark + 1);
    while (true) {
        const size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        const size_t equals = parameter.find('=');
        // A parameter with no '=' is visited with an empty value, so "a&b=1" gives ("a","") and
        // then ("b","1").
        if (visit(parameter.substr(0, equals),
                  equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1)))
            return;
        if (end == std::string_view::npos)
            return;
        query.remove_prefix(end + 1);
    }
}

}  // namespace

size_t RequestHead::count(std::string_view name) const {
    size_t found = 0;
    for (const auto& field : fields)
        found += equals_ignoring_ascii_case(field.first, name) ? 1 : 0;
    return found;
}

std::string RequestHead::value(std::string_view name) const {
    for (const auto& field : fields)
        if (equals_ignoring_ascii_case(field.first, name))
            return field.second;
    return {};
}

RequestHead parse_request_head(std::string_view head) {
    RequestHead parsed;
    size_t end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, end);
    const size_t first_space = request_line.find(' ');
    // When either space is missing, method and target stay empty.
    const size_t second_space = request_line.find(' ', first_space == std::string_view::npos ? 0 : first_space + 1);
    if (first_space != std::string_view::npos && second_space != std::string_view::npos) {
        parsed.method = request_line.substr(0, first_space);
        parsed.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    }
    while (end != std::string_view::npos) {
        const size_t start = end + 2;
        end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? head.size() - start : end - start);
        const size_t colon = line.find(':');
        // Skips the blank line that closes the head, and any line with nothing before its colon.
        if (line.empty() || colon == std::string_view::npos || colon == 0)
            continue;
        parsed.fields.emplace_back(std::string(line.substr(0, colon)), std::string(trim_header_space(line.substr(colon + 1))));
    }
    return parsed;
}

bool is_event_stream_request(std::string_view head) {
    constexpr std::string_view start = "GET /events";
    if (head.substr(0, start.size()) != start || head.size() == start.size())
        return false;
    const char next = head[start.size()];
    // "GET /events?token=x" and "GET /events HTTP/1.1" match; "GET /events/" and "GET /eventsX" do
    // not.
    return next == ' ' || next == '?';
}

std::string query_parameter(std::string_view target, std::string_view name) {
    std::string value;
    each_parameter(target, [&](std::string_view key, std::string_view text) {
        if (key != name)
            return false;
        auto decoded = percent_decode(text);
        // A value that fails to decode counts as absent, so the result is empty.
        value = decoded.ok() ? decoded.value() : std::string();
        return true;
    });
    return value;
}

bool has_query_parameter(std::string_view target, std::string_view name) {
    bool found = false;
    // Stops at the first parameter of that name, with found left true.
    each_parameter(target, [&](std::string_view key, std::string_view) { return found = key == name; });
    return found;
}

const char* status_message(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 421: return "Misdirected Request";
    }
    return "Error";
}

}  // namespace fig
