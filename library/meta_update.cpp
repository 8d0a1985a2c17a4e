#include "library/meta_update.h"

#include "common/files.h"
#include "common/path_lock.h"

namespace fig {
namespace {

constexpr size_t maximum_meta_size = 8 * 1024 * 1024;

}  // namespace

Result<bool> update_meta_record(const std::string& meta_path, const std::function<bool(MetaRecord&)>& change) {
    PathLock lock(meta_path);
    if (!path_exists(meta_path))
        return false;
    const std::string contents = TRY(read_file(meta_path, maximum_meta_size));
    MetaRecord record = TRY(parse_meta(contents));
    if (!change(record))
        return false;
    TRY(write_file_atomically(meta_path, write_meta(record)));
    return true;
}

}  // namespace fig
