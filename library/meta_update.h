#pragma once
// The one read-modify-write of an item record that other commands share, under the record's
// lock and written atomically.
#include <functional>
#include <string>

#include "common/result.h"
#include "library/meta_record.h"

namespace fig {

// Reads meta_path, lets change edit the record and writes it back when change answers true.
// Answers whether it wrote. A missing record is left missing (false); one that cannot be
// read or parsed is not ours to overwrite and fails with the reader's text.
Result<bool> update_meta_record(const std::string& meta_path, const std::function<bool(MetaRecord&)>& change);

}  // namespace fig
