#pragma once
// Answers about files, kept while the file is unchanged: an entry counts only for the size
// and modification time it was made for. Bounded in total text, the least recently used
// entries leaving first. Safe to use from the worker threads at once.
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/file_below_root.h"

namespace fig {

class AnswerCache {
public:
    explicit AnswerCache(size_t capacity_bytes) : capacity_bytes_(capacity_bytes) {}

    std::optional<std::string> find(const std::string& path, const FileIdentity& identity);
    void store(const std::string& path, const FileIdentity& identity, std::string answer);

    size_t size_in_bytes() const;
    size_t entry_count() const;

private:
    struct Entry {
        std::string path;
        FileIdentity identity;
        std::string answer;
    };
    static size_t cost(const Entry& entry) { return entry.path.size() + entry.answer.size() + 128; }
    void erase(std::list<Entry>::iterator entry);

    mutable std::mutex mutex_;
    size_t capacity_bytes_;
    size_t used_bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> by_path_;
};

}  // namespace fig
