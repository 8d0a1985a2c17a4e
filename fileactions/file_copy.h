#pragma once
#include <string>

#include "common/result.h"

namespace fig {

// Copies the regular file source to destination, replacing a file of that name. The bytes go
// to a temporary file in the destination's folder (with the kernel's copy calls), which is
// flushed and renamed into place only when complete: a failed copy leaves the old file as it
// was and no half file behind. A source that already is the destination is left alone.
// Folders, devices and pipes are refused. Failure: the system's text.
Result<void> copy_file_replacing(const std::string& source, const std::string& destination);

}  // namespace fig
