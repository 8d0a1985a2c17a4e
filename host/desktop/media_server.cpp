#include "host/desktop/media_server.h"

#include "host/http/access.h"
#include "host/http/server.h"

namespace fig {

DesktopMediaServer::DesktopMediaServer(std::string ui_folder) : ui_folder_(std::move(ui_folder)) {}

DesktopMediaServer::~DesktopMediaServer() {
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

Result<void> DesktopMediaServer::start() {
    HttpServerConfig config;
    config.ui_folder = ui_folder_;
    config.token = make_access_token();
    // A media element keeps a connection or two per file; the commands go through the bridge.
    config.connection_threads = 8;
    config.command_threads = 1;
    auto server = std::make_unique<HttpServer>(config);
    const int port = TRY(server->bind());
    server_ = std::move(server);
    token_ = config.token;
    base_address_ = "http://127.0.0.1:" + std::to_string(port);
    thread_ = std::thread([server = server_.get()] { server->serve(); });
    return {};
}

}  // namespace fig
