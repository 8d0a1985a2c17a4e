#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace fig {

// `figurarium invoke COMMAND [JSON-ARGS]`: result on stdout and 0, error text on stderr and 1,
// unusable arguments 2. The folder picker reads one line from input (empty: cancelled).
int run_invoke(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
               std::ostream& errors);

}  // namespace fig
