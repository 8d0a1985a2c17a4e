#pragma once
// The page's facilities outside the command registry, addressed as "group:action": pickers,
// the opener, the credential store and the thumbnail queue.
#include <gtk/gtk.h>

#include <string>

#include "common/json.h"
#include "host/desktop/bridge.h"
#include "shell/worker_pool.h"

namespace fig {

class DesktopPlugins {
public:
    // parent: the window the pickers belong to. Blocking work (the keyring) runs on workers.
    DesktopPlugins(GtkWindow* parent, WorkerPool& workers);

    // Window's thread. Answers every call exactly once; unknown names are refused.
    void call(const std::string& name, const Json& arguments, BridgeAnswer answer);

private:
    GtkWindow* parent_;
    WorkerPool& workers_;
};

}  // namespace fig
