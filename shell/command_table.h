#pragma once
#include <vector>

#include "shell/registry.h"

namespace fig {

// Every command the page can call, with its declared arguments.
std::vector<Command> command_table();

}  // namespace fig
