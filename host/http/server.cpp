#include "host/http/server.h"

#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "common/asset_url.h"
#include "common/files.h"
#include "host/asset_files.h"
#include "host/http/access.h"
#include "host/http/events.h"
#include "host/http/page.h"
#include "host/http/plugins.h"
#include "host/mime_types.h"
#include "host/service_settings.h"
#include "shell/command_table.h"
#include "shell/registry.h"
#include "settings/settings.h"
#include "watch/change_event.h"
#include "watch/library_watcher.h"

namespace fig {
namespace {

constexpr const char* loopback_address = "127.0.0.1";
constexpr std::string_view asset_route = "/asset/";
constexpr std::string_view events_route = "/events";
// Large enough that a typical image goes out in one read and one send.
constexpr size_t stream_chunk_size = 256 * 1024;
// Dropped videos travel as base64 inside one JSON call.
constexpr size_t largest_request_body = size_t{1} << 30;

using HandlerResponse = httplib::Server::HandlerResponse;

void answer_text(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

void answer_json(httplib::Response& response, int status, const std::string& json) {
    response.status = status;
    response.set_content(json, "application/json");
}

std::string ok_answer(const std::string& value_json) { return "{\"ok\":true,\"value\":" + value_json + "}"; }

std::string error_answer(std::string_view message) {
    std::string answer = "{\"ok\":false,\"error\":";
    append_json_string(answer, message);
    answer += "}";
    return answer;
}

// Sets the validator and answers 304 when the browser already holds this version.
bool answer_not_modified(const httplib::Request& request, httplib::Response& response, const std::string& tag) {
    response.set_header("ETag", tag);
    const std::string held = request.get_header_value("If-None-Match");
    if (held.empty() || held.find(tag) == std::string::npos)
        return false;
    response.status = 304;
    return true;
}

// The path part of the request target, still percent-encoded. httplib's own req.path is
// already decoded, which would hide an encoded separator or NUL from the checks below.
std::string_view raw_path(const httplib::Request& request) {
    std::string_view target = request.target;
    const size_t query = target.find('?');
    return query == std::string_view::npos ? target : target.substr(0, query);
}

// A decoded page path that stays inside the page folder: no ".", "..", empty or NUL parts.
bool is_plain_relative_path(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The library root in force, read anew from the settings file whenever that file has
// changed (the root-folder command replaces it by renaming, so a change always shows in
// its identity or time), and otherwise taken from the last reading: asset requests come
// by the hundred, and every reading costs several system calls.
class RootInForce {
public:
    RootInForce() : config_path_(get_config_path()) {}

    std::optional<std::string> get() {
        struct stat status {};
        if (::stat(config_path_.c_str(), &status) != 0)
            return get_root_folder();
        std::lock_guard lock(mutex_);
        const bool unchanged = known_ && status.st_dev == status_.st_dev && status.st_ino == status_.st_ino &&
                               status.st_size == status_.st_size &&
                               status.st_mtim.tv_sec == status_.st_mtim.tv_sec &&
                               status.st_mtim.tv_nsec == status_.st_mtim.tv_nsec;
        if (!unchanged) {
            root_ = get_root_folder();
            status_ = status;
            known_ = true;
        }
        return root_;
    }

private:
    std::string config_path_;
    std::mutex mutex_;
    bool known_ = false;
    struct stat status_ {};
    std::optional<std::string> root_;
};

}  // namespace

struct HttpServer::State {
    explicit State(HttpServerConfig given)
        : config(std::move(given)),
          plugins(chosen_folder),
          registry(command_table(), HostServices{[this] { return chosen_folder.take(); }}, config.command_threads),
          bridge_script(http_bridge_script(current_service_settings())),
          bridge_script_tag("\"" + std::to_string(std::hash<std::string>{}(bridge_script)) + "\"") {}

    HttpServerConfig config;
    ChosenFolderSlot chosen_folder;
    HttpPlugins plugins;
    Registry registry;
    std::string bridge_script;
    std::string bridge_script_tag;
    RootInForce root_in_force;
    EventStream events;
    std::unique_ptr<LibraryWatcher> watcher;
    int port = 0;
    httplib::Server server;

    HandlerResponse check_access(const httplib::Request& request, httplib::Response& response);
    void handle_get(const httplib::Request& request, httplib::Response& response);
    void serve_asset(const httplib::Request& request, httplib::Response& response, std::string_view encoded);
    void serve_page_file(const httplib::Request& request, httplib::Response& response, std::string_view encoded);
    void handle_call(const httplib::Request& request, httplib::Response& response, bool to_plugin);
};

HandlerResponse HttpServer::State::check_access(const httplib::Request& request, httplib::Response& response) {
    // httplib compresses every text answer (Brotli at its highest quality when the browser
    // offers it): seconds for the scan's answer, nothing gained on loopback. Without the
    // header it sends every body as it is.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "same-origin");

    const std::string host = request.get_header_value("Host");
    if (!is_own_host(host, port)) {
        answer_text(response, 421, "This server answers only to 127.0.0.1:" + std::to_string(port));
        return HandlerResponse::Handled;
    }

    const bool token_in_address = request.has_param("token");
    const bool token_ok =
        token_in_address
            ? tokens_equal(request.get_param_value("token"), config.token)
            : tokens_equal(cookie_value(request.get_header_value("Cookie"), token_cookie_name(port)), config.token);
    if (!token_ok) {
        answer_text(response, 403, "Forbidden: open the address figurarium serve printed, with its token");
        return HandlerResponse::Handled;
    }
    if (token_in_address)
        response.set_header("Set-Cookie", token_cookie_header(port, config.token));

    if (request.method != "GET" && request.method != "HEAD" &&
        !is_same_origin_request(request.get_header_value("Origin"), request.get_header_value("Sec-Fetch-Site"), host)) {
        answer_text(response, 403, "Forbidden: calls must come from the page itself");
        return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
}

void HttpServer::State::handle_get(const httplib::Request& request, httplib::Response& response) {
    const std::string_view path = raw_path(request);
    if (path.substr(0, asset_route.size()) == asset_route)
        return serve_asset(request, response, path.substr(asset_route.size()));
    if (path == events_route)
        return events.attach(response);
    if (path == bridge_script_path) {
        response.set_header("Cache-Control", "no-cache");
        if (answer_not_modified(request, response, bridge_script_tag))
            return;
        response.set_content(bridge_script, std::string(mime_type_for("bridge.js")));
        return;
    }
    serve_page_file(request, response, path);
}

void HttpServer::State::serve_asset(const httplib::Request& request, httplib::Response& response,
                                    std::string_view encoded) {
    const auto path = decode_asset_path(encoded);
    if (!path.ok())
        return answer_text(response, 403, "Forbidden: " + path.error());
    const AssetOpening opening = open_asset_below_root(path.value(), root_in_force.get());
    if (opening.status == AssetStatus::Forbidden)
        return answer_text(response, 403, "Forbidden: only files below the library root are served");
    if (opening.status == AssetStatus::NotFound)
        return answer_text(response, 404, "Not found");

    const std::shared_ptr<AssetFile> file = opening.file;
    const ByteRange range = resolve_range(request.get_header_value("Range"), file->size());
    // httplib would apply the Range header to our answer a second time, without checking
    // it against the file; the range is resolved here, so it must not see one.
    const_cast<httplib::Request&>(request).ranges.clear();

    response.set_header("Accept-Ranges", "bytes");
    response.set_header("Cache-Control", "no-cache");
    if (range.kind == RangeKind::Whole && answer_not_modified(request, response, file->entity_tag()))
        return;
    if (range.kind == RangeKind::Unsatisfiable) {
        response.set_header("Content-Range", content_range_value(range, file->size()));
        return answer_text(response, 416, "Range not satisfiable");
    }
    if (range.kind == RangeKind::Partial) {
        response.status = 206;
        response.set_header("Content-Range", content_range_value(range, file->size()));
    } else {
        response.status = 200;
    }
    const uint64_t first = range.offset;
    // The provider ends with the range, and stops early (closing the connection) if the
    // file shrinks underneath: a short read is never padded or sent as complete.
    response.set_content_provider(
        static_cast<size_t>(range.length), std::string(file->content_type()),
        [file, first](size_t offset, size_t length, httplib::DataSink& sink) {
            thread_local std::vector<char> buffer(stream_chunk_size);
            const size_t wanted = std::min(length, buffer.size());
            const ssize_t count = file->read_at(first + offset, buffer.data(), wanted);
            if (count <= 0)
                return false;
            return sink.write(buffer.data(), static_cast<size_t>(count));
        });
}

void HttpServer::State::serve_page_file(const httplib::Request& request, httplib::Response& response,
                                        std::string_view encoded) {
    const auto decoded = percent_decode(encoded);
    if (!decoded.ok() || decoded.value().empty() || decoded.value()[0] != '/')
        return answer_text(response, 404, "Not found");
    std::string relative = decoded.value().substr(1);
    if (relative.empty())
        relative = "index.html";
    if (!is_plain_relative_path(relative))
        return answer_text(response, 404, "Not found");
    // Links inside the page folder may point anywhere; only what really lies below it is served.
    const AssetOpening opening = open_asset_below_root(join_path(config.ui_folder, relative), config.ui_folder);
    if (opening.status != AssetStatus::Found)
        return answer_text(response, 404, "Not found");
    response.set_header("Cache-Control", "no-cache");
    if (answer_not_modified(request, response, opening.file->entity_tag()))
        return;
    auto contents = read_file(opening.file->path());
    if (!contents.ok())
        return answer_text(response, 404, "Not found");

    if (relative == "index.html")
        response.set_content(with_bridge_script_tag(contents.value()), std::string(mime_type_for(relative)));
    else
        response.set_content(std::move(contents).value(), std::string(mime_type_for(relative)));
}

void HttpServer::State::handle_call(const httplib::Request& request, httplib::Response& response, bool to_plugin) {
    auto call = parse_json_strict(request.body);
    if (!call.ok())
        return answer_json(response, 400, error_answer("The call is not valid JSON: " + call.error()));
    const Json& body = call.value();
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return answer_json(response, 400, error_answer("The call needs a string name"));
    const std::string name = body["name"].get<std::string>();
    Json arguments = body.contains("args") && !body["args"].is_null() ? body["args"] : Json::object();
    if (!arguments.is_object())
        return answer_json(response, 400, error_answer("The call's args must be an object"));

    const Result<std::string> result =
        to_plugin ? plugins.call(name, arguments) : registry.call(name, std::move(arguments));
    response.set_header("Cache-Control", "no-store");
    answer_json(response, 200, result.ok() ? ok_answer(result.value()) : error_answer(result.error()));
}

HttpServer::HttpServer(HttpServerConfig config) : state_(std::make_unique<State>(std::move(config))) {
    State& state = *state_;
    httplib::Server& server = state.server;
    const size_t threads = state.config.connection_threads;
    // Each kept-alive connection holds a thread; browsers open six per host, the bench 16.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(30);
    server.set_write_timeout(30);
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(largest_request_body);

    server.set_pre_routing_handler(
        [&state](const httplib::Request& request, httplib::Response& response) { return state.check_access(request, response); });
    // One route for every GET: the path is examined still encoded, which httplib's
    // patterns (matched on the decoded path) cannot do.
    server.Get(R"([\s\S]*)", [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle_get(request, response);
    });
    server.Post("/invoke", [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle_call(request, response, false);
    });
    server.Post("/plugin", [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle_call(request, response, true);
    });
    state.watcher = std::make_unique<LibraryWatcher>(LibraryWatcherCallbacks{
        [&state](const LibraryChanges& changes) { state.events.publish(library_changed_event_json(changes)); },
        [&state] { state.events.publish(watch_limit_event_json()); }});
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        answer_json(response, 500, error_answer("Internal error in the HTTP host"));
    });
}

HttpServer::~HttpServer() = default;

Result<int> HttpServer::bind() {
    State& state = *state_;
    if (state.config.token.empty())
        return make_error("No access token could be made (/dev/urandom unreadable)");
    int port = state.config.port;
    if (port == 0) {
        port = state.server.bind_to_any_port(loopback_address);
        if (port <= 0)
            return make_error("Could not listen on 127.0.0.1");
    } else if (!state.server.bind_to_port(loopback_address, port)) {
        return make_error("Could not listen on 127.0.0.1:" + std::to_string(port) + " (is the port in use?)");
    }
    state.port = port;
    return port;
}

bool HttpServer::serve() { return state_->server.listen_after_bind(); }

void HttpServer::stop() {
    state_->events.close();
    state_->server.stop();
}

}  // namespace fig
