#pragma once
// The read-modify-write of an existing item record that rename shares across items. The
// caller holds the folder lock that guards the record (the Projects folder's for project
// records, the item folder's for characters and locations), as the other writers do.
#include <functional>
#include <string>

#include "common/result.h"
#include "library/meta_record.h"

namespace fig {

// Reads item_folder/_meta.json, lets change edit the record and writes it back (atomically,
// keeping keys other tools added and the file's mode) when change answers true. Answers
// whether it wrote. A missing record is left missing (false). One that cannot be parsed is
// not ours to rewrite: it fails with the reader's text and stays as it is, since whether
// the change applies to it cannot be known.
Result<bool> update_meta_record(const std::string& item_folder, const std::function<bool(MetaRecord&)>& change);

}  // namespace fig
