// The HTTP host's own executable, which `figurarium serve` becomes (see program/).
#include <iostream>
#include <string>
#include <vector>

#include "host/http/host.h"

int main(int argc, char** argv) {
    return fig::run_http_host(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
