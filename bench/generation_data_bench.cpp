// Times reading the generation data of many images against the floor of reading just the
// first 64 KB of each, in one process on the same files.
// usage: generation_data_bench LIST_FILE    (one absolute path a line, below the library root
//                                            set in $XDG_DATA_HOME's settings)
// Prints one JSON object: wall-clock and CPU milliseconds per pass (CPU: user and system time
// of this process, which a machine busy with other work does not inflate) and what was found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "imagedata/generation_command.h"
#include "imagedata/generation_data.h"
#include "imagedata/image_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() : wall_(Clock::now()), cpu_(cpu_milliseconds()) {}
    Timing elapsed() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - wall_).count(), cpu_milliseconds() - cpu_};
    }

private:
    Clock::time_point wall_;
    double cpu_;
};

Timing better(Timing first, Timing second) {
    return {std::min(first.wall, second.wall), std::min(first.cpu, second.cpu)};
}

// open, one pread of the first 64 KB, close: what any reader of a file's head must do.
Timing floor_pass(const std::vector<std::string>& paths, size_t& bytes_read) {
    static char buffer[64 * 1024];
    bytes_read = 0;
    const Stopwatch stopwatch;
    for (const std::string& path : paths) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, 0);
        bytes_read += count > 0 ? static_cast<size_t>(count) : 0;
        ::close(descriptor);
    }
    return stopwatch.elapsed();
}

// The reader alone on a plainly opened file: container walk, inflate, text parsing.
Timing reader_pass(const std::vector<std::string>& paths, size_t& found) {
    found = 0;
    const Stopwatch stopwatch;
    for (const std::string& path : paths) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        const off_t size = ::lseek(descriptor, 0, SEEK_END);
        const fig::DescriptorBytes bytes(descriptor, static_cast<uint64_t>(size));
        found += fig::read_generation_data(bytes).has_value();
        ::close(descriptor);
    }
    return stopwatch.elapsed();
}

// The whole command as the hosts run it: settings, the root rule, the cache, the JSON answer.
Timing command_pass(const std::vector<std::string>& paths, size_t& answer_bytes, size_t& failures) {
    answer_bytes = 0;
    failures = 0;
    const Stopwatch stopwatch;
    for (const std::string& path : paths) {
        const auto answer = fig::read_generation_data_command(path);
        if (answer.ok())
            answer_bytes += answer.value().size();
        else
            ++failures;
    }
    return stopwatch.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generation_data_bench LIST_FILE\n");
        return 2;
    }
    std::vector<std::string> paths;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            paths.push_back(line);

    size_t bytes_read = 0;
    size_t found = 0;
    size_t answer_bytes = 0;
    size_t failures = 0;
    // One unmeasured pass of each brings the same pages into the cache for both sides.
    floor_pass(paths, bytes_read);
    reader_pass(paths, found);
    const Timing floor_first = floor_pass(paths, bytes_read);
    const Timing reader_first = reader_pass(paths, found);
    const Timing reader_second = reader_pass(paths, found);
    const Timing floor_second = floor_pass(paths, bytes_read);
    const Timing floor = better(floor_first, floor_second);
    const Timing reader = better(reader_first, reader_second);
    const Timing command = command_pass(paths, answer_bytes, failures);
    const Timing cached = command_pass(paths, answer_bytes, failures);
    std::printf(
        "{\"files\":%zu,\"floorMs\":%.3f,\"readerMs\":%.3f,\"commandMs\":%.3f,\"commandCachedMs\":%.3f,"
        "\"floorCpuMs\":%.3f,\"readerCpuMs\":%.3f,\"commandCpuMs\":%.3f,\"commandCachedCpuMs\":%.3f,"
        "\"found\":%zu,\"floorBytes\":%zu,\"answerBytes\":%zu,\"failures\":%zu}\n",
        paths.size(), floor.wall, reader.wall, command.wall, cached.wall, floor.cpu, reader.cpu, command.cpu, cached.cpu,
        found, bytes_read, answer_bytes, failures);
    return failures == 0 ? 0 : 1;
}
