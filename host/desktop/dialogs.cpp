/*
 * Shows native GTK file and folder choosers and reports the chosen path, or none, once through a
 * callback. show_picker ties a heap OpenDialog to the dialog's response signal, and on_response
 * frees both before calling back. FolderPickerForWorkers lets worker threads block for a folder:
 * each call registers a promise in shared state, asks the window's thread to show the picker, and
 * waits. close answers every waiting promise with none and stops new dialogs, so blocked workers
 * can finish.
 */
#include "host/desktop/dialogs.h"

#include <future>
#include <set>

#include "host/desktop/main_thread.h"

namespace fig {
namespace {

struct OpenDialog {
    GtkFileChooserNative* dialog;
    PickCallback done;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    auto* open = static_cast<OpenDialog*>(data);
    PickedPath path;
    if (response == GTK_RESPONSE_ACCEPT) {
        // Cancel, closing the dialog, or a choice without a local file name all leave path empty.
        if (char* file_name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            path = file_name;
            g_free(file_name);
        }
    }
    // The callback is moved out before the OpenDialog is deleted, and it runs last, after the
    // dialog's only reference is dropped.
    PickCallback done = std::move(open->done);
    delete open;
    g_object_unref(native);
    done(std::move(path));
}

void show_picker(GtkFileChooserNative* dialog, PickCallback done) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // GTK would open on its "Recent" list, where no folder can be chosen.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
    // Freed only in on_response; until then the dialog's reference from
    // gtk_file_chooser_native_new keeps it alive.
    auto* open = new OpenDialog{dialog, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), open);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// "*.[mM][pP]3": GtkFileFilter patterns are case-sensitive.
std::string any_case_pattern(const std::string& extension) {
    // For example, "Mp3" gives "*.[mM][pP]3". Digits and other characters that have no case pass
    // through unchanged.
    std::string pattern = "*.";
    for (const char c : extension) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        if (lower == upper)
            pattern += c;
        else
            pattern += std::string("[") + lower + upper + "]";
    }
    return pattern;
}

}  // namespace

void show_folder_picker(GtkWindow* parent, PickCallback done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Select folder", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
    show_picker(dialog, std::move(done));
}

void show_file_picker(GtkWindow* parent, const std::string& filter_name, const std::vector<std::string>& extensions,
                      PickCallback done) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Select file", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    if (!extensions.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, filter_name.c_str());
        for (const std::string& extension : extensions)
            gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the floating reference
    }
    show_picker(dialog, std::move(done));
}

struct FolderPickerForWorkers::State {
    GtkWindow* parent;
    std::mutex mutex;
    bool closed = false;
    std::set<std::shared_ptr<std::promise<PickedPath>>> waiting;

    void answer(const std::shared_ptr<std::promise<PickedPath>>& request, PickedPath path) {
        std::lock_guard lock(mutex);
        // erase finds nothing if close has already answered this request, so set_value runs at
        // most once per promise and never throws for a second value.
        if (waiting.erase(request))
            request->set_value(std::move(path));
    }
};

FolderPickerForWorkers::FolderPickerForWorkers(GtkWindow* parent) : state_(std::make_shared<State>()) {
    state_->parent = parent;
}

PickedPath FolderPickerForWorkers::pick_folder() {
    auto request = std::make_shared<std::promise<PickedPath>>();
    auto answer = request->get_future();
    {
        std::lock_guard lock(state_->mutex);
        // After close, a new request gets none at once instead of waiting for a dialog that will
        // never be shown.
        if (state_->closed)
            return std::nullopt;
        state_->waiting.insert(request);
    }
    run_on_window_thread([state = state_, request] {
        {
            std::lock_guard lock(state->mutex);
            // Checked again on the window's thread because close may have run while the task was
            // queued; the promise has then already been answered.
            if (state->closed)
                return;
        }
        // state is captured by shared_ptr, so the callback can still reach it after the
        // FolderPickerForWorkers object is gone.
        show_folder_picker(state->parent, [state, request](PickedPath path) { state->answer(request, std::move(path)); });
    });
    // Blocks the calling worker until either the dialog's answer or close sets the promise.
    return answer.get();
}

void FolderPickerForWorkers::close() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    // Answers every pending request with none, including those whose dialogs are still open; their
    // later responses find nothing to erase in answer.
    for (const auto& request : state_->waiting)
        request->set_value(std::nullopt);
    state_->waiting.clear();
}

}  // namespace fig
