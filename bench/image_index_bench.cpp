// One start of a host as far as the images' generation data go: the prompts of every image
// listed, through read_image_prompts in calls of 200 as the page makes them, then the same
// once more in the same process.
// usage: image_index_bench LIST_FILE    (one absolute path a line, below the library root
//                                        set in $XDG_DATA_HOME's settings; the index is the
//                                        one in $XDG_CACHE_HOME)
// Prints one JSON object: wall-clock and CPU milliseconds of each pass, the images each pass
// read (rather than found in the index or in memory), and the images with prompts.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "imagedata/generation_command.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Pass {
    double wall = 0;
    double cpu = 0;
    uint64_t read = 0;
    size_t found = 0;
    size_t failures = 0;
};

constexpr size_t images_per_call = 200;

Pass read_all(const std::vector<std::string>& images) {
    Pass pass;
    const uint64_t read_before = fig::images_read_for_generation_data();
    const double cpu_before = cpu_milliseconds();
    const auto started = Clock::now();
    for (size_t offset = 0; offset < images.size(); offset += images_per_call) {
        const std::vector<std::string> call(images.begin() + static_cast<long>(offset),
                                            images.begin() + static_cast<long>(std::min(images.size(), offset + images_per_call)));
        const auto answer = fig::read_image_prompts_command(call);
        if (!answer.ok()) {
            ++pass.failures;
            continue;
        }
        pass.found += fig::Json::parse(answer.value())["prompts"].size();
    }
    pass.wall = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    pass.cpu = cpu_milliseconds() - cpu_before;
    pass.read = fig::images_read_for_generation_data() - read_before;
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_index_bench LIST_FILE\n");
        return 2;
    }
    std::vector<std::string> images;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            images.push_back(line);
    const Pass start = read_all(images);
    const Pass again = read_all(images);
    std::printf(
        "{\"images\":%zu,\"ms\":%.3f,\"cpuMs\":%.3f,\"read\":%llu,\"found\":%zu,"
        "\"againMs\":%.3f,\"againCpuMs\":%.3f,\"againRead\":%llu}\n",
        images.size(), start.wall, start.cpu, static_cast<unsigned long long>(start.read), start.found, again.wall,
        again.cpu, static_cast<unsigned long long>(again.read));
    return start.failures + again.failures == 0 ? 0 : 1;
}
