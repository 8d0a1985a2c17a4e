#pragma once
// Native folder and file pickers. The show_* functions run on the window's thread and call
// back when the dialog closes; FolderPickerForWorkers lends the folder picker to commands,
// which wait on their worker thread while the dialog is open.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fig {

using PickedPath = std::optional<std::string>;  // empty when cancelled
using PickCallback = std::function<void(PickedPath)>;

void show_folder_picker(GtkWindow* parent, PickCallback done);
// One named filter; extensions without the dot ("mp3"), matched in any letter case.
void show_file_picker(GtkWindow* parent, const std::string& filter_name, const std::vector<std::string>& extensions,
                      PickCallback done);

class FolderPickerForWorkers {
public:
    explicit FolderPickerForWorkers(GtkWindow* parent);

    // Worker threads only: the window's thread would wait for itself.
    PickedPath pick_folder();
    // Window's thread, once its loop has ended: answers every waiting worker with nothing
    // and every later request at once, so the worker pool can wind down.
    void close();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace fig
