#pragma once
#include "shell/registry.h"

namespace fig {

// The stored root as a JSON string, or null.
CommandResult get_root_folder_command();
// Asks the host's folder picker; creates the three category folders and remembers the choice.
CommandResult select_root_folder(const HostServices& services);

}  // namespace fig
