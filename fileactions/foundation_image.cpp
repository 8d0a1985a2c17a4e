/*
 * Writes an uploaded image into an item's Foundation folder and can record an image as the item's
 * hero in its meta record. Both entry points check the item and file names and find the existing
 * item folder for the type. When the record changes, they take the folder lock, look the folder up
 * again, load or start the record, set heroImage and check the record's size before saving
 * anything. The lock lives until the function returns, so the record is read and saved under it.
 */
#include "fileactions/foundation_image.h"

#include <cerrno>
#include <sys/stat.h>
#include <optional>

#include "common/files.h"
#include "common/item_name.h"
#include "common/json.h"
#include "common/media_kind.h"
#include "common/folder_lock.h"
#include "common/record_file.h"
#include "common/system_error.h"
#include "common/utf8.h"
#include "fileactions/base64.h"
#include "library/item_folder.h"
#include "library/layout.h"
#include "library/meta_record.h"
#include "settings/settings.h"

namespace fig {
namespace {

// The record to change: the stored one, or a new one for a folder made by hand. An
// unreadable record is not replaced: its prompt and history would be lost.
Result<MetaRecord> record_for_update(const std::string& meta_path, const std::string& name) {
    // A missing file gives a new record with only the name set; a stored record whose text did not
    // come back is reported with EFBIG's message; a parse failure stops the update.
    const StoredRecord stored = TRY(read_record_for_update(meta_path, maximum_meta_size));
    if (!stored.exists)
        return MetaRecord{name, "", {}, {}, {}};
    if (!stored.text)
        return make_error(std::string(meta_file_name) + " cannot be read: " + system_message(EFBIG));
    auto record = parse_meta(*stored.text);
    if (!record.ok())
        return make_error(std::string(meta_file_name) + " cannot be read: " + record.error());
    return record;
}

Result<std::string> existing_item_folder(const std::string& root, const std::string& item_type,
                                         const std::string& name) {
    return writable_item_folder(root, category_for_prompt_item(item_type), name);
}

}  // namespace

Result<void> check_image_file_name(const std::string& filename) {
    TRY(check_item_name(filename));
    // check_item_name has already judged the name itself; only the image kind is decided here.
    if (media_kind_of(filename) != MediaKind::Image)
        return make_error("Invalid file name " + quote_json_string(to_valid_utf8(filename)) +
                          ": an image must end in .png, .jpg, .jpeg, .gif, .webp or .bmp");
    return {};
}

Result<void> add_foundation_image(const std::string& item_type, const std::string& name,
                                  const std::string& image_data, const std::string& filename, bool set_as_hero) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(name));
    TRY(check_image_file_name(filename));
    const auto bytes = decode_base64(image_data);
    // A string that cannot be decoded and one that decodes to no bytes are refused separately,
    // before any folder is looked up.
    if (!bytes)
        return make_error("The image data is not valid base64");
    if (bytes->empty())
        return make_error("The image data is empty");

    const std::string item_folder = TRY(existing_item_folder(root, item_type, name));

    const std::string meta_path = join_path(item_folder, meta_file_name);
    std::optional<FolderLock> lock;
    std::optional<MetaRecord> record;
    if (set_as_hero) {
        lock.emplace(TRY(FolderLock::acquire(item_folder)));
        // The folder is looked up again under the lock, since a rename or trash that held the lock
        // first may have moved it.
        TRY(existing_item_folder(root, item_type, name));
        record = TRY(record_for_update(meta_path, name));
        record->hero_image = filename;
        // The size check comes before the image is written, so a record too large to save refuses
        // the call with nothing written.
        TRY(check_record_size(meta_path, write_meta(*record), maximum_meta_size));
    }
    const std::string foundation = join_path(item_folder, foundation_folder);
    // Foundation is created only now, after every check has passed.
    TRY(create_directories(foundation));
    TRY(write_file_atomically(join_path(foundation, filename), *bytes));
    // Without set_as_hero no lock was taken and the record stays untouched.
    if (!record)
        return {};
    return save_meta(item_folder, *record);
}

Result<void> set_hero_image(const std::string& item_type, const std::string& name, const std::string& filename) {
    const std::string root = TRY(require_root_folder());
    TRY(check_item_name(name));
    TRY(check_image_file_name(filename));
    const std::string item_folder = TRY(existing_item_folder(root, item_type, name));
    // The hero is shown and read by every scan: a pipe would hang its readers, and a link may
    // lead anywhere, so only a regular file of the folder itself is taken.
    struct stat status {};
    const std::string image = join_path(join_path(item_folder, foundation_folder), filename);
    const std::string quoted_name = quote_json_string(to_valid_utf8(filename));
    // lstat does not follow links, so a link named like the image shows up as a link and is
    // refused below.
    if (::lstat(image.c_str(), &status) != 0)
        return make_error(quoted_name + " does not exist in " + std::string(foundation_folder));
    if (!S_ISREG(status.st_mode))
        return make_error(quoted_name + " in " + std::string(foundation_folder) +
                          " is not a regular file (a link, pipe, socket or device); only images can be the hero");

    const std::string meta_path = join_path(item_folder, meta_file_name);
    const FolderLock lock = TRY(FolderLock::acquire(item_folder));
    // A rename or trash that held the lock before us has moved the folder away.
    TRY(existing_item_folder(root, item_type, name));
    // The record is read under the lock after the folder check, so the saved record starts from
    // the latest stored one.
    MetaRecord record = TRY(record_for_update(meta_path, name));
    record.hero_image = filename;
    TRY(check_record_size(meta_path, write_meta(record), maximum_meta_size));
    return save_meta(item_folder, record);
}

}  // namespace fig
