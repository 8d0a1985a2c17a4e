#pragma once
// The loopback HTTP host: the page, the bridge, the asset route and the plug-ins on
// 127.0.0.1, for any browser.
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"

namespace fig {

struct HttpServerConfig {
    int port = 0;            // 0: any free port
    std::string ui_folder;   // the page's files
    std::string token;       // the secret every request must carry
    size_t connection_threads = 32;
    size_t command_threads = 8;
};

class HttpServer {
public:
    explicit HttpServer(HttpServerConfig config);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1 (never another address) and answers the port bound.
    Result<int> bind();
    // Serves until stop(); returns false when the listening socket failed.
    bool serve();
    // Any thread.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fig
