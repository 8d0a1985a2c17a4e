#pragma once
// `figurarium serve [--port N] [--open]`: the page on 127.0.0.1 for any browser.
#include <ostream>
#include <string>
#include <vector>

namespace fig {

// Prints "Serving Morvaleth Figurarium at http://127.0.0.1:PORT/?token=TOKEN" once the
// port is bound and serves until SIGINT or SIGTERM (exit status 0). Bad arguments: 2; no
// page files or no port: 1, with the reason on errors.
int run_http_host(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);

}  // namespace fig
