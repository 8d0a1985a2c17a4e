// The floor a library scan is measured against: the same directory listings, item stats and
// metadata reads as a scan, with plain system calls and no JSON, encoding or sorting.
// usage: scan_floor ROOT [THREADS]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Counts the entries whose names do not begin with a dot, so "." and ".." are skipped, and hidden
// files are skipped with them; a folder that cannot be opened counts as 0.
size_t count_entries(const std::string& folder) {
    size_t count = 0;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory))
            count += entry->d_name[0] != '.';
        closedir(directory);
    }
    return count;
}

// Reads the whole file in 64 KB chunks and returns the bytes read. A missing file gives 0, and a
// failing read stops the loop while keeping the bytes already counted.
size_t read_meta(const std::string& path) {
    char buffer[65536];
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return 0;
    size_t total = 0;
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0)
        total += static_cast<size_t>(count);
    close(descriptor);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string root = argv[1];
    // atoi gives 0 for text that is not a number; the loop below then starts no helpers, and the
    // main thread does all the work alone.
    const int thread_count = argc > 2 ? std::atoi(argv[2]) : 1;
    const char* categories[] = {"Characters", "Locations", "Projects"};
    // Indexed by a category's position in categories, so both lists must keep the same order.
    const std::vector<std::vector<const char*>> subfolders = {
        {"Foundation", "Angles", "Shots", "Voice"}, {"Foundation", "Angles", "Shots"}, {"Shots", "Videos"}};

    struct Item {
        std::string folder;
        size_t category;
    };
    std::vector<Item> items;
    for (size_t category = 0; category < 3; ++category) {
        const std::string folder = root + "/" + categories[category];
        DIR* directory = opendir(folder.c_str());
        if (!directory)
            continue;
        while (const dirent* entry = readdir(directory)) {
            // Skips names beginning with '.' or '_', and stat follows links, so a link to a folder
            // counts as an item.
            if (entry->d_name[0] == '.' || entry->d_name[0] == '_')
                continue;
            std::string path = folder + "/" + entry->d_name;
            struct stat status {};
            if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                items.push_back({std::move(path), category});
        }
        closedir(directory);
    }

    std::atomic<size_t> next{0};
    std::atomic<size_t> total{0};
    auto work = [&] {
        size_t sum = 0;
        // Each thread claims the next item by post-incrementing the shared counter, so every item
        // is handled exactly once. A thread stops once its claim passes the end.
        for (size_t index = next++; index < items.size(); index = next++) {
            sum += read_meta(items[index].folder + "/_meta.json");
            for (const char* subfolder : subfolders[items[index].category])
                sum += count_entries(items[index].folder + "/" + subfolder);
        }
        // Sums locally and adds to the atomic once per thread, not once per file.
        total += sum;
    };
    std::vector<std::thread> helpers;
    for (int index = 1; index < thread_count; ++index)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
    std::printf("%zu items %zu\n", items.size(), total.load());
    return 0;
}
