#include "index/process_index.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "index/index_location.h"
#include "index/unused_indexes.h"

namespace fig {
namespace {

// Raise when a generation data reader finds more or other than before, so that every
// library's index reads its images again. A new version of the program does so too.
constexpr const char* image_readers_revision = "1";

// Raise when the scan's record of an item changes its shape, so that every item is scanned
// again rather than taken from the index.
constexpr const char* item_records_revision = "1";

struct ProcessIndex {
    std::mutex mutex;
    std::string file;
    std::shared_ptr<ImageIndex> index;
    std::set<std::string> unusable;  // files that could not be opened, each logged once
    bool call_failure_logged = false;
    bool unused_removed = false;  // once per process is enough
};

// Never destroyed: a worker thread may still answer a command while the process exits.
ProcessIndex& process_index() {
    static auto* state = new ProcessIndex;
    return *state;
}

void log_unused(const std::string& file, const std::string& error) {
    std::fprintf(stderr, "figurarium: the library index %s is not used: %s\n", file.c_str(), error.c_str());
}

}  // namespace

const std::string& library_index_contents_version() {
    static const std::string version = std::string(FIGURARIUM_VERSION) + "+readers." + image_readers_revision +
                                       "+items." + item_records_revision;
    return version;
}

std::shared_ptr<ImageIndex> library_index_for_root(const std::string& root) {
    const std::string file = index_file_for_root(root);
    ProcessIndex& state = process_index();
    const std::lock_guard lock(state.mutex);
    if (state.index && state.file == file)
        return state.index;
    if (state.unusable.count(file) != 0)
        return nullptr;
    state.index.reset();
    state.file = file;
    auto opened = ImageIndex::open(file, root, library_index_contents_version());
    if (!opened.ok()) {
        state.unusable.insert(file);
        log_unused(file, opened.error());
        return nullptr;
    }
    state.index = std::move(opened).value();
    mark_index_used(file);
    if (!state.unused_removed) {
        state.unused_removed = true;
        remove_unused_indexes(index_folder(), file);
    }
    return state.index;
}

std::shared_ptr<ImageIndex> existing_library_index_for_root(const std::string& root) {
    {
        ProcessIndex& state = process_index();
        const std::lock_guard lock(state.mutex);
        if (state.index && state.file == index_file_for_root(root))
            return state.index;
    }
    struct stat status {};
    if (::stat(index_file_for_root(root).c_str(), &status) != 0)
        return nullptr;
    return library_index_for_root(root);
}

void library_index_call_failed(const std::shared_ptr<ImageIndex>& index, const std::string& error) {
    ProcessIndex& state = process_index();
    const std::lock_guard lock(state.mutex);
    if (!state.call_failure_logged) {
        state.call_failure_logged = true;
        std::fprintf(stderr, "figurarium: the library index %s: %s\n", index->file().c_str(), error.c_str());
    }
    if (index->found_damage() && state.index == index) {
        state.index.reset();
        ImageIndex::discard(index->file());
    }
}

void close_library_index() {
    ProcessIndex& state = process_index();
    const std::lock_guard lock(state.mutex);
    state.index.reset();
    state.file.clear();
    state.unusable.clear();
    state.unused_removed = false;
}

}  // namespace fig
