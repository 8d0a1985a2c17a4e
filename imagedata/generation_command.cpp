#include "imagedata/generation_command.h"

#include <unistd.h>

#include "common/file_below_root.h"
#include "common/json.h"
#include "common/utf8.h"
#include "fileactions/path_argument.h"
#include "imagedata/answer_cache.h"
#include "imagedata/generation_data.h"
#include "settings/settings.h"

namespace fig {
namespace {

// The hosts live for a whole session: enough for the prompts of a large library's images.
constexpr size_t cache_capacity_bytes = 64 * 1024 * 1024;

AnswerCache& answer_cache() {
    static AnswerCache cache(cache_capacity_bytes);
    return cache;
}

class DescriptorCloser {
public:
    explicit DescriptorCloser(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorCloser() { ::close(descriptor_); }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    int descriptor_;
};

std::string answer_text(uint64_t file_size, const std::optional<GenerationRecord>& record) {
    Json answer = Json::object();
    answer["fileSize"] = file_size;
    answer["generation"] = record ? generation_record_to_json(*record) : Json(nullptr);
    return to_compact_json(answer);
}

}  // namespace

Result<std::string> read_generation_data_command(const std::string& path) {
    TRY(check_absolute_path(path));
    const std::string root = TRY(require_root_folder());
    const FileBelowRoot opened = open_regular_file_below_root(path, root);
    const std::string quoted = quote_json_string(to_valid_utf8(path));
    if (opened.status == BelowRootStatus::Forbidden)
        return make_error("The image " + quoted + " is not inside the library folder");
    if (opened.status == BelowRootStatus::NotFound)
        return make_error("The image " + quoted + " does not exist or is not a readable file");
    const DescriptorCloser closer(opened.descriptor);
    if (auto cached = answer_cache().find(path, opened.identity))
        return std::move(*cached);
    const DescriptorBytes bytes(opened.descriptor, opened.identity.size);
    std::string answer = answer_text(opened.identity.size, read_generation_data(bytes));
    answer_cache().store(path, opened.identity, answer);
    return answer;
}

}  // namespace fig
