#pragma once
// The page's door to the desktop host: the global window.__FIGURARIUM__, injected before the
// page's scripts, and the script-message handler that answers its promises.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/json.h"
#include "shell/registry.h"

namespace fig {

// Settles one page promise. Callable from any thread; the answer travels to the window's
// thread and only the first call counts. Dropping it unanswered rejects the promise.
using BridgeAnswer = std::function<void(CommandResult)>;

struct BridgeHandlers {
    // Starts the named command and returns true, or returns false for a name it does not know;
    // the bridge then rejects with "Command NAME not found".
    std::function<bool(const std::string& name, Json arguments, BridgeAnswer answer)> invoke;
    // Facilities outside the registry; the handler answers every name, known or not.
    std::function<void(const std::string& name, Json arguments, BridgeAnswer answer)> plugin;
};

// What the global carries besides invoke and plugin: the outside-service settings and,
// when the media server runs, where media elements load library files from.
struct BridgeGlobal {
    Json settings = Json::object();
    std::string media_base_address;  // "http://127.0.0.1:PORT", or empty without one
    std::string media_token;
};

// The document-start script that defines window.__FIGURARIUM__.
std::string bridge_script(const BridgeGlobal& global);

// Adds the script and the message handler to manager; handlers live as long as manager.
void install_bridge(WebKitUserContentManager* manager, const BridgeGlobal& global, BridgeHandlers handlers);

}  // namespace fig
