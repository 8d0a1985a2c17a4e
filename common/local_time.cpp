/*
 * Formats the local time with strftime: minutes for timestamps and seconds for file stamps, each
 * reading the clock once through localtime_r.
 */
#include "common/local_time.h"

namespace fig {
namespace {

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return local;
}

std::string format(const std::tm& time, const char* pattern) {
    char buffer[64];
    // strftime returns 0 when the text would not fit in 64 bytes, which gives an empty string.
    const size_t length = std::strftime(buffer, sizeof buffer, pattern, &time);
    return std::string(buffer, length);
}

}  // namespace

std::string format_timestamp(const std::tm& time) { return format(time, "%Y-%m-%d %H:%M"); }

std::string current_local_timestamp() { return format_timestamp(local_now()); }

std::string current_local_file_stamp() { return format(local_now(), "%Y%m%d-%H%M%S"); }

}  // namespace fig
