#pragma once
// The page's facilities outside the command registry when it runs in a browser: the
// directory listing its own pickers draw on, the hand-over of a folder chosen there to
// select_root_folder, the address check of the opener, the credential store on the serving
// machine, and the thumbnail queue.
#include <mutex>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace fig {

// The folder the page's picker chose, kept until select_root_folder asks for it. The page
// fills it right before invoking that command; a command that finds it empty (the picker
// was cancelled, or nothing was handed over) sees a cancelled dialog.
class ChosenFolderSlot {
public:
    void put(std::optional<std::string> folder);
    std::optional<std::string> take();

private:
    std::mutex mutex_;
    std::optional<std::string> folder_;
};

class HttpPlugins {
public:
    explicit HttpPlugins(ChosenFolderSlot& chosen_folder) : chosen_folder_(chosen_folder) {}

    // Compact JSON of the answer, or the error text the page's promise rejects with.
    // Unknown names: "Plugin NAME not found".
    Result<std::string> call(const std::string& name, const Json& arguments);

private:
    ChosenFolderSlot& chosen_folder_;
};

}  // namespace fig
