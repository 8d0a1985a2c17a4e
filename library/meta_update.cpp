/*
 * Reads an item's _meta.json within the reader's size limit, parses it strictly, passes it to the
 * caller's change, and saves it only when the change reports an edit.
 */
#include "library/meta_update.h"

#include <cerrno>

#include "common/files.h"
#include "common/record_file.h"
#include "common/system_error.h"
#include "library/layout.h"

namespace fig {

Result<bool> update_meta_record(const std::string& item_folder, const std::function<bool(MetaRecord&)>& change) {
    const std::string path = join_path(item_folder, meta_file_name);
    const StoredRecord stored = TRY(read_record_for_update(path, maximum_meta_size));
    if (!stored.exists)
        return false;
    // A record that exists but came back without text is reported with the system's "file too
    // large" message.
    if (!stored.text)
        return make_error(system_message(EFBIG));
    MetaRecord record = TRY(parse_meta(*stored.text));
    if (!change(record))
        return false;
    TRY(save_meta(item_folder, record));
    return true;
}

}  // namespace fig
