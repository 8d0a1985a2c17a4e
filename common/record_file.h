#pragma once
// The read-modify-write steps every record file (_meta.json, _voice.json) goes through:
// reading it without being misled by what stands under its name, keeping an unreadable one
// before it is replaced, and refusing to write what the reader would then refuse.
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/result.h"

namespace fig {

struct StoredRecord {
    bool exists = false;
    // The bytes, when the file is no larger than the reader accepts; otherwise the file
    // exists but cannot be read as a record.
    std::optional<std::string> text;
};

// The record at path as found before a rewrite. Refused, so that nothing replaces them: a
// symbolic link (records are not written through links), anything but a regular file (a
// named pipe is refused at once, not waited on), and a file the system will not let us read.
Result<StoredRecord> read_record_for_update(const std::string& path, size_t maximum_size);

// Keeps the file at path beside it as "<stem>.unreadable-<date>-<time>[-n].json" (a hard
// link where the file system allows one, else a copy) before something replaces it.
Result<void> keep_unreadable_record(const std::string& path);

// Writes text atomically, unless it is larger than the reader accepts: then nothing is
// written and the message says so.
Result<void> write_record(const std::string& path, std::string_view text, size_t maximum_size,
                          Overwrite overwrite = Overwrite::Yes);
// The refusal write_record gives, for callers that check before they start.
Result<void> check_record_size(const std::string& path, std::string_view text, size_t maximum_size);

}  // namespace fig
