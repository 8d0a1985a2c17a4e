/*
 * Keeps the serve address stable across runs. load_serve_secret makes the secret file with
 * write_secret when needed. It then always reads the file back through read_secret, which refuses
 * anything but a private regular file of this user. token_from_secret turns the secret into the
 * address token. The port is kept separately as JSON, and any fault in reading it gives 0.
 */
#include "host/http/serve_login.h"

#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/json.h"
#include "common/system_error.h"
#include "host/http/access.h"

namespace fig {
namespace {

constexpr size_t secret_length = 43;  // 32 random bytes as unpadded base64url
constexpr std::string_view token_context = "figurarium serve token 1";

std::string new_secret_hint(const std::string& path, std::string_view problem) {
    return path + " " + std::string(problem) + "; run \"figurarium serve --new-token\" to make a new secret";
}

Result<std::string> read_secret(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting if the path
    // is a FIFO.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return make_error(system_message(errno));
    struct stat info {};
    // Two spare bytes let a trailing "\r\n" fit. Anything longer still leaves more than 43
    // characters once line ends are cut, and is refused.
    std::string text(secret_length + 2, '\0');
    ssize_t count = -1;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0)
        count = ::read(descriptor, text.data(), text.size());
    ::close(descriptor);
    // If fstat failed, info is all zero and this case reports it. These checks come before the
    // read error, so a refused file is reported as refused even though it was never read.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return make_error(new_secret_hint(path, "is not a file of this user"));
    if ((info.st_mode & 077) != 0)
        return make_error(new_secret_hint(path, "can be read by other users"));
    if (count < 0)
        return make_error(system_message(errno));
    text.resize(static_cast<size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.size() != secret_length)
        return make_error(new_secret_hint(path, "does not hold a secret"));
    return text;
}

// Written in full to a 0600 temporary file first; then linked under the real name (a
// secret another run made in the meantime wins) or renamed over the old one.
Result<void> write_secret(const std::string& path, const std::string& secret, bool replace) {
    const std::string temporary = temporary_path_in(parent_path(path), "secret");
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return make_error(system_message(errno));
    const std::string line = secret + "\n";
    // fchmod sets exactly 0600 whatever the umask did to the open mode. fsync puts the bytes on
    // disk before the file gets its real name.
    const bool written = ::fchmod(descriptor, 0600) == 0 &&
                         ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         ::fsync(descriptor) == 0;
    // errno is saved here because close may change it.
    const int write_error = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(temporary.c_str());
        return make_error(system_message(write_error));
    }
    const int placed = replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
    const int place_error = errno;
    ::unlink(temporary.c_str());
    // The temporary name is always removed; after link or rename, the secret stays under the real
    // name. Without renew, EEXIST means another run placed a secret first; that counts as success,
    // and the read that follows returns that secret.
    if (placed != 0 && !(place_error == EEXIST && !replace))
        return make_error(system_message(place_error));
    return {};
}

}  // namespace

Result<std::string> load_serve_secret(const std::string& folder, bool renew) {
    if (auto made = create_directories(folder); !made.ok())
        return make_error("The settings folder " + folder + " could not be made: " + made.error());
    const std::string path = join_path(folder, serve_secret_file_name);
    // Either way the file is read back, so the caller always gets the secret that is on disk.
    if (renew || !path_exists(path)) {
        const std::string secret = make_access_token();
        if (secret.size() != secret_length)
            return make_error("No secret could be made (/dev/urandom unreadable)");
        TRY(write_secret(path, secret, renew));
    }
    return read_secret(path);
}

std::string token_from_secret(std::string_view secret) {
    // The secret is the HMAC key and token_context is the message. A failed computation yields an
    // empty token.
    gchar* hex = g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(secret.data()),
                                         secret.size(), reinterpret_cast<const guchar*>(token_context.data()),
                                         token_context.size());
    std::string token = hex ? hex : "";
    g_free(hex);
    return token;
}

int stored_serve_port(const std::string& folder) {
    const auto text = read_file(join_path(folder, serve_port_file_name), 4096);
    if (!text.ok())
        return 0;
    const auto json = parse_json_strict(text.value());
    if (!json.ok() || !json.value().is_object())
        return 0;
    const auto port = json.value().find("port");
    if (port == json.value().end() || !port->is_number_integer())
        return 0;
    const auto value = port->get<long long>();
    // Example: {"port":8080} gives 8080, while {"port":70000} or {"port":"8080"} gives 0.
    return value > 0 && value <= 65535 ? static_cast<int>(value) : 0;
}

void store_serve_port(const std::string& folder, int port) {
    (void)write_file_atomically(join_path(folder, serve_port_file_name), "{\"port\":" + std::to_string(port) + "}");
}

}  // namespace fig
