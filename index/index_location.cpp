/*
 * Derives where each library's index file lives, and the one key an image path has below its root.
 * index_folder reads XDG_CACHE_HOME or the home folder on every call. index_file_for_root names
 * the file by a 64-bit hash of the root exactly as spelt, so "/lib" and "/lib/" get two files.
 * path_below_root refuses paths that are not spelt plainly, so one image cannot be stored under
 * two keys.
 */
#include "index/index_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/files.h"

namespace fig {
namespace {

// HOME counts only when absolute; otherwise the password entry of the current user id is used, and
// "/" is the last resort.
std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// FNV-1a: stable across builds and machines, unlike std::hash.
uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    // Each byte is XORed in before the multiply, the order that makes this the 1a variant; the
    // multiply wraps modulo 2^64 as unsigned arithmetic does.
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string index_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string base = cache && cache[0] == '/' ? cache : join_path(home_folder(), ".cache");
    return join_path(join_path(base, "morvaleth-figurarium"), "index");
}

std::string index_file_for_root(const std::string& root) {
    char digits[17];
    // Sixteen zero-padded lowercase hex digits plus the terminating null fill the 17 chars
    // exactly; a hash of 0xab gives "00000000000000ab".
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv1a(root)));
    return join_path(index_folder(), std::string("library-") + digits + ".sqlite3");
}

std::optional<std::string> path_below_root(const std::string& path, const std::string& root) {
    // Trailing slashes are dropped so "/lib/" matches like "/lib", but a lone "/" is kept and then
    // refused below.
    std::string_view prefix = root;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.remove_suffix(1);
    // For root "/lib", "/lib/a.png" passes (position 4 holds '/', leaving "a.png");
    // "/library/a.png" fails at that position, and "/lib/" fails the length test as nothing
    // follows the separator.
    if (prefix.empty() || prefix == "/" || path.size() <= prefix.size() + 1 || path.compare(0, prefix.size(), prefix) != 0 ||
        path[prefix.size()] != '/')
        return std::nullopt;
    const std::string relative = path.substr(prefix.size() + 1);
    size_t start = 0;
    while (true) {
        const size_t end = relative.find('/', start);
        const std::string_view part = std::string_view(relative).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Splitting on '/' yields an empty part for "a//b" or a trailing '/', so those are refused
        // along with "." and "..".
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        if (end == std::string::npos)
            return relative;
        start = end + 1;
    }
}

}  // namespace fig
