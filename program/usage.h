#pragma once
// What `figurarium --help` prints. The build turns this text into the man page, so it
// explains all three modes; serve and invoke print their own details after --help.
#include <ostream>

namespace fig {

// The three synopsis lines, as shown after a refused mode or option.
void print_program_synopsis(std::ostream& out);

// The synopsis, the modes, the options and the exit statuses.
void print_program_help(std::ostream& out);

}  // namespace fig
