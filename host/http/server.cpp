#include "host/http/server.h"

#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "common/asset_url.h"
#include "common/files.h"
#include "fileactions/file_actions.h"
#include "host/asset_files.h"
#include "host/http/access.h"
#include "host/http/connection_front.h"
#include "host/http/dropped_uploads.h"
#include "host/http/events.h"
#include "host/http/page.h"
#include "host/http/plugins.h"
#include "host/http/request_bodies.h"
#include "host/http/request_head.h"
#include "host/mime_types.h"
#include "host/page_bundle.h"
#include "host/service_settings.h"
#include "host/thumbnail_route.h"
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

using HandlerResponse = httplib::Server::HandlerResponse;

void answer_text(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

void answer_json(httplib::Response& response, int status, const std::string& json) {
    response.status = status;
    response.set_content(json, "application/json");
}

// For answers given before the request's body was read whole: the rest of it must not be
// taken for the next request, so this connection ends with the answer.
void close_after_answer(httplib::Response& response) {
    response.set_header("Connection", "close");
    close_connection_after_request();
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

// Streams length bytes of file from offset. The provider stops early (closing the
// connection) if the file shrinks underneath: a short read is never padded or sent as
// complete.
void stream_file(httplib::Response& response, std::shared_ptr<AssetFile> file, uint64_t first, uint64_t length) {
    const std::string content_type(file->content_type());
    response.set_content_provider(
        static_cast<size_t>(length), content_type,
        [file = std::move(file), first](size_t offset, size_t wanted_length, httplib::DataSink& sink) {
            thread_local std::vector<char> buffer(stream_chunk_size);
            const size_t wanted = std::min(wanted_length, buffer.size());
            const ssize_t count = file->read_at(first + offset, buffer.data(), wanted);
            if (count <= 0)
                return false;
            return sink.write(buffer.data(), static_cast<size_t>(count));
        });
}

// The query of the request target, still percent-encoded.
std::string_view raw_query(const httplib::Request& request) {
    std::string_view target = request.target;
    const size_t query = target.find('?');
    return query == std::string_view::npos ? std::string_view() : target.substr(query + 1);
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

ConnectionLimits connection_limits(const HttpServerConfig& config) {
    ConnectionLimits limits;
    // Each request being answered holds a worker; browsers open six connections per host,
    // the bench 16, and a paused video keeps its answer open.
    limits.worker_threads = config.connection_threads;
    return limits;
}

// httplib's request handling without its accept loop and its thread per connection: the
// front hands it one request at a time.
class RequestProcessor : public httplib::Server {
public:
    // httplib stops streaming an answer once its own listening socket is gone, and here it
    // never has one: any value but INVALID_SOCKET says "running".
    RequestProcessor() { svr_sock_ = 0; }

    bool answer(httplib::Stream& stream, bool last_request, bool& connection_closed) {
        return process_request(stream, last_request, connection_closed, nullptr);
    }
};

}  // namespace

struct HttpServer::State {
    explicit State(HttpServerConfig given)
        : config(std::move(given)),
          plugins(chosen_folder),
          registry(command_table(), HostServices{[this] { return chosen_folder.take(); }}, config.command_threads),
          bridge_script(http_bridge_script(current_service_settings())),
          bridge_script_tag("\"" + std::to_string(std::hash<std::string>{}(bridge_script)) + "\""),
          bundle_folders(page_bundle_folders(config.ui_folder)) {}

    HttpServerConfig config;
    ChosenFolderSlot chosen_folder;
    HttpPlugins plugins;
    Registry registry;
    std::string bridge_script;
    std::string bridge_script_tag;
    std::vector<std::string> bundle_folders;
    RootInForce root_in_force;
    EventStream events;
    std::unique_ptr<LibraryWatcher> watcher;
    int port = 0;
    RequestProcessor server;
    ConnectionFront front{connection_limits(config), [this](ConnectionStream& stream, bool last_request) {
                              if (is_event_stream_request(stream.head()))
                                  return open_event_stream(stream);
                              bool closed = false;
                              return server.answer(stream, last_request, closed) && !closed;
                          }};
    BodyBudget body_budget{bodies_in_memory};

    bool open_event_stream(ConnectionStream& stream);
    HandlerResponse check_access(const httplib::Request& request, httplib::Response& response);
    HandlerResponse check_request(const httplib::Request& request, httplib::Response& response);
    HandlerResponse check_body(const httplib::Request& request, httplib::Response& response);
    void handle_get(const httplib::Request& request, httplib::Response& response);
    void serve_asset(const httplib::Request& request, httplib::Response& response, std::string_view encoded);
    void serve_thumbnail(const httplib::Request& request, httplib::Response& response, std::string_view encoded,
                         ThumbnailAsk ask);
    void serve_page_file(const httplib::Request& request, httplib::Response& response, std::string_view encoded);
    void handle_call(const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader, bool to_plugin);
    void handle_upload(const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader);
};

// The stream is answered here, without httplib, so that its connection can go on to the
// event thread rather than hold this worker. The head has arrived whole (the front saw to
// that) and a GET has no body, so nothing of the request is left unread.
bool HttpServer::State::open_event_stream(ConnectionStream& stream) {
    const RequestHead head = parse_request_head(stream.head());
    const std::string address_token = query_parameter(head.target, "token");
    AccessRequest access;
    access.refuses_foreign_origin = true;
    access.host_headers = head.count("Host");
    const std::string host = head.value("Host");
    const std::string cookie = head.value("Cookie");
    const std::string origin = head.value("Origin");
    const std::string fetch_site = head.value("Sec-Fetch-Site");
    access.host = host;
    access.token_in_address = has_query_parameter(head.target, "token");
    access.address_token = address_token;
    access.cookie = cookie;
    access.origin = origin;
    access.fetch_site = fetch_site;
    const AccessDecision decision = decide_access(access, port, config.token);
    if (decision.status != 0) {
        const std::string text = decision.text + "\n";
        const std::string answer = "HTTP/1.1 " + std::to_string(decision.status) + " " +
                                   status_message(decision.status) +
                                   "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
                                   "Connection: close\r\nContent-Length: " +
                                   std::to_string(text.size()) + "\r\n\r\n" + text;
        (void)stream.write(answer.data(), answer.size());
        return false;
    }
    events.adopt(stream.socket(),
                 decision.set_cookie ? "Set-Cookie: " + token_cookie_header(port, config.token) + "\r\n" : "");
    release_connection_after_request();
    return false;
}

HandlerResponse HttpServer::State::check_access(const httplib::Request& request, httplib::Response& response) {
    const HandlerResponse outcome = check_request(request, response);
    if (outcome == HandlerResponse::Handled && has_body(request))
        close_after_answer(response);
    return outcome;
}

HandlerResponse HttpServer::State::check_request(const httplib::Request& request, httplib::Response& response) {
    // httplib compresses every text answer (Brotli at its highest quality when the browser
    // offers it): seconds for the scan's answer, nothing gained on loopback. Without the
    // header it sends every body as it is.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "same-origin");

    const std::string host = request.get_header_value("Host");
    const std::string address_token = request.get_param_value("token");
    const std::string cookie = request.get_header_value("Cookie");
    const std::string origin = request.get_header_value("Origin");
    const std::string fetch_site = request.get_header_value("Sec-Fetch-Site");
    AccessRequest access;
    access.changes_state = request.method != "GET" && request.method != "HEAD";
    access.refuses_foreign_origin = raw_path(request) == events_route;
    access.host_headers = request.get_header_value_count("Host");
    access.host = host;
    access.token_in_address = request.has_param("token");
    access.address_token = address_token;
    access.cookie = cookie;
    access.origin = origin;
    access.fetch_site = fetch_site;
    const AccessDecision decision = decide_access(access, port, config.token);
    if (decision.status != 0) {
        answer_text(response, decision.status, decision.text);
        return HandlerResponse::Handled;
    }
    if (decision.set_cookie)
        response.set_header("Set-Cookie", token_cookie_header(port, config.token));
    return check_body(request, response);
}

HandlerResponse HttpServer::State::check_body(const httplib::Request& request, httplib::Response& response) {
    if (!has_body(request))
        return HandlerResponse::Unhandled;
    const uint64_t limit = body_limit(request.method, raw_path(request));
    const auto declared = declared_length(request);
    if (limit == 0 || (declared && *declared > limit)) {
        answer_text(response, 413, "Payload too large: this route takes at most " + std::to_string(limit) + " bytes");
        return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
}

void HttpServer::State::handle_get(const httplib::Request& request, httplib::Response& response) {
    const std::string_view path = raw_path(request);
    if (path.substr(0, asset_route.size()) == asset_route) {
        const auto thumbnail_size = requested_thumbnail(raw_query(request));
        if (!thumbnail_size.ok())
            return answer_text(response, 400, thumbnail_size.error());
        if (thumbnail_size.value())
            return serve_thumbnail(request, response, path.substr(asset_route.size()), *thumbnail_size.value());
        return serve_asset(request, response, path.substr(asset_route.size()));
    }
    if (path == events_route)
        return answer_text(response, 405, "The event stream is opened with GET");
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
    stream_file(response, file, range.offset, range.length);
}

// The connection's thread waits while the thumbnail pool works: the pool, not the number
// of open connections, bounds how many images are decoded at once.
void HttpServer::State::serve_thumbnail(const httplib::Request& request, httplib::Response& response,
                                        std::string_view encoded, ThumbnailAsk ask) {
    // Whatever the request asked, a thumbnail is answered whole.
    const_cast<httplib::Request&>(request).ranges.clear();
    ThumbnailRequest started =
        start_thumbnail_request(encoded, ask, root_in_force.get(), request.get_header_value("If-None-Match"));
    ThumbnailReply reply;
    if (started.reply) {
        reply = std::move(*started.reply);
    } else {
        auto promise = std::make_shared<std::promise<ThumbnailReply>>();
        std::future<ThumbnailReply> answer = promise->get_future();
        const std::shared_ptr<JobControl> job = finish_thumbnail_request(
            std::move(started), [promise](ThumbnailReply made) { promise->set_value(std::move(made)); });
        // A page scrolled past the image closes its request: the job then stops rather than
        // decode for nobody, and this worker is free at once.
        while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (client_has_gone()) {
                job->abandon();
                close_after_answer(response);
                return answer_text(response, 503, "Nobody waits for this thumbnail any more");
            }
        }
        reply = answer.get();
    }
    response.set_header("Cache-Control", "no-cache");
    if (!reply.entity_tag.empty())
        response.set_header("ETag", reply.entity_tag);
    response.status = reply.status;
    if (reply.status == 304)
        return;
    if (reply.original)
        return stream_file(response, reply.original, 0, reply.original->size());
    response.set_content(std::move(reply.body), reply.content_type);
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
    AssetOpening opening = open_asset_below_root(join_path(config.ui_folder, relative), config.ui_folder);
    // Checked on every load, so a page reloaded after its modules changed never gets an old bundle.
    if (const PageBundle* made = page_bundle_for(relative); made && opening.status == AssetStatus::Found) {
        if (const auto bundle = fresh_page_bundle(config.ui_folder, bundle_folders, *made))
            opening = open_asset_below_root(*bundle, parent_path(*bundle));
    }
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

// A body that could not be read whole is answered here, and the connection is closed after
// the answer: the rest of the body may still be on its way.
static bool answer_unread_body(BodyReading reading, uint64_t limit, httplib::Response& response) {
    switch (reading) {
    case BodyReading::Complete: return false;
    case BodyReading::TooLarge:
        answer_text(response, 413, "Payload too large: this route takes at most " + std::to_string(limit) + " bytes");
        break;
    case BodyReading::NoMemory:
        response.set_header("Retry-After", "1");
        answer_text(response, 503, "The host is busy with other large calls: try again");
        break;
    case BodyReading::Broken: answer_text(response, 400, "The request body ended early"); break;
    }
    close_after_answer(response);
    return true;
}

void HttpServer::State::handle_call(const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader, bool to_plugin) {
    const uint64_t limit = to_plugin ? largest_plugin_call : largest_command_call;
    HeldBody held(body_budget);
    if (answer_unread_body(held.read(request, reader, limit), limit, response))
        return;
    auto call = parse_json_strict(held.text());
    if (!call.ok())
        return answer_json(response, 400, error_answer("The call is not valid JSON: " + call.error()));
    Json& body = call.value();
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return answer_json(response, 400, error_answer("The call needs a string name"));
    const std::string name = body["name"].get<std::string>();
    // Moved, not copied: the arguments may carry a whole image.
    Json arguments = body.contains("args") && !body["args"].is_null() ? std::move(body["args"]) : Json::object();
    if (!arguments.is_object())
        return answer_json(response, 400, error_answer("The call's args must be an object"));

    const Result<std::string> result =
        to_plugin ? plugins.call(name, arguments) : registry.call(name, std::move(arguments));
    response.set_header("Cache-Control", "no-store");
    // In ASCII alone: the page decodes and parses it on the engine's fast path (a library's
    // parts are megabytes).
    answer_json(response, 200, ascii_json(result.ok() ? ok_answer(result.value()) : error_answer(result.error())));
}

void HttpServer::State::handle_upload(const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader) {
    response.set_header("Cache-Control", "no-store");
    auto file = UploadedFile::open(request.get_param_value("folder"), request.get_param_value("name"));
    if (!file.ok()) {
        close_after_answer(response);
        return answer_json(response, 200, error_answer(file.error()));
    }
    Result<void> written;
    uint64_t received = 0;
    BodyReading reading = BodyReading::Complete;
    const bool read = reader([&](const char* data, size_t length) {
        received += length;
        if (received > largest_upload) {
            reading = BodyReading::TooLarge;
            return false;
        }
        written = file.value()->append(std::string_view(data, length));
        return written.ok();
    });
    if (!read && reading == BodyReading::Complete && written.ok())
        reading = BodyReading::Broken;
    if (answer_unread_body(reading, largest_upload, response))
        return;
    if (!written.ok()) {
        close_after_answer(response);
        return answer_json(response, 200, error_answer(written.error()));
    }
    // The same answer as copy_files_to_folder's, for one file.
    const std::string name = request.get_param_value("name");
    auto stored = file.value()->commit();
    if (!stored.ok())
        return answer_json(response, 200, error_answer(stored.error()));
    CopiedFiles copied;
    copied.copied = 1;
    if (stored.value() != name)
        copied.renamed.emplace_back(name, stored.value());
    answer_json(response, 200, ok_answer(copied_files_json(copied)));
}

HttpServer::HttpServer(HttpServerConfig config) : state_(std::make_unique<State>(std::move(config))) {
    State& state = *state_;
    httplib::Server& server = state.server;
    // Only the Keep-Alive header httplib writes reads these; the front keeps the time.
    server.set_keep_alive_max_count(ConnectionLimits{}.requests_per_connection);
    server.set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(ConnectionLimits{}.header_timeout).count());
    // Bodies are read by the routes themselves, each with its own limit.
    server.set_payload_max_length(largest_upload);

    server.set_pre_routing_handler(
        [&state](const httplib::Request& request, httplib::Response& response) { return state.check_access(request, response); });
    // One route for every GET: the path is examined still encoded, which httplib's
    // patterns (matched on the decoded path) cannot do.
    server.Get(R"([\s\S]*)", [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle_get(request, response);
    });
    server.Post("/invoke", [&state](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
        state.handle_call(request, response, reader, false);
    });
    server.Post("/plugin", [&state](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
        state.handle_call(request, response, reader, true);
    });
    server.Post("/upload", [&state](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
        state.handle_upload(request, response, reader);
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
    const auto port = state.front.bind(state.config.port);
    if (!port.ok()) {
        if (state.config.port == 0)
            return make_error(std::string("Could not listen on ") + loopback_address);
        return make_error(std::string("Could not listen on ") + loopback_address + ":" +
                          std::to_string(state.config.port) + " (is the port in use?)");
    }
    state.port = port.value();
    return port;
}

bool HttpServer::serve() { return state_->front.serve(); }

void HttpServer::stop() {
    state_->events.close();
    state_->front.stop();
}

}  // namespace fig
