#pragma once
#include <string>

namespace fig {

// The operating system's description of an errno value, as shown to the user.
std::string system_message(int error_number);

}  // namespace fig
