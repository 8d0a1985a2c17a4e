#pragma once
// Starting helper tools by name on PATH with an argument vector, never through a shell.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "common/result.h"

namespace fig {

// Runs with the tool's wait status once it has ended, on a thread of its own.
using ExitHandler = std::function<void(int wait_status)>;

// Starts arguments[0] and returns its process id without waiting. A thread waits for the
// tool so it never lingers as a zombie, then hands the status to on_exit. The tool gets its
// own session (closing our terminal leaves the opened editor alone), /dev/null as input and
// output, and none of our other descriptors. Failure: the system's text for why it could
// not start (a tool missing from PATH is ENOENT's).
Result<pid_t> start_detached(const std::vector<std::string>& arguments, ExitHandler on_exit = {});

// Runs a short query tool and returns what it printed (at most a few kilobytes); fails when
// it cannot start, exits unsuccessfully or takes longer than time_limit, which kills it.
Result<std::string> run_for_output(const std::vector<std::string>& arguments, std::chrono::milliseconds time_limit);

}  // namespace fig
