#pragma once
// The read_generation_data command: the generation data of one image below the library root.
#include <string>

#include "common/result.h"

namespace fig {

// {"fileSize": bytes, "generation": record or null} for a regular file below the library
// root (links resolved); the answer is kept per path, size and modification time, so asking
// again about an unchanged file reads nothing but its status.
Result<std::string> read_generation_data_command(const std::string& path);

}  // namespace fig
