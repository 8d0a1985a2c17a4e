#pragma once
// Audio and video for the page. WebKitGTK's media player cannot read the custom asset
// scheme, so the window runs the loopback HTTP host in-process and the page plays media
// from its token-protected asset route (the bridge's mediaSrc).
#include <memory>
#include <string>
#include <thread>

#include "common/result.h"

namespace fig {

class HttpServer;

class DesktopMediaServer {
public:
    explicit DesktopMediaServer(std::string ui_folder);
    ~DesktopMediaServer();  // stops serving and waits for the server's thread
    DesktopMediaServer(const DesktopMediaServer&) = delete;
    DesktopMediaServer& operator=(const DesktopMediaServer&) = delete;

    // Binds a free port on 127.0.0.1 and serves on a thread of its own.
    Result<void> start();
    // "http://127.0.0.1:PORT" and the token every request must carry; empty before start().
    const std::string& base_address() const { return base_address_; }
    const std::string& token() const { return token_; }

private:
    std::string ui_folder_;
    std::string base_address_;
    std::string token_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
};

}  // namespace fig
