// Times the library index's items and questions on one library, in this process, and prints
// one JSON object of figures: the whole scan without an index (the start as before it), the
// first scan storing the index, the last known library read from a warm index, a
// reconciliation of the unchanged library against its floor (a plain walk stat-ing the same
// folders), and, over synthetic image rows, a generation-data filter and count and a
// full-text search; the images a second start reads; and the index's size per item and per
// image.
// usage: library_index_bench ROOT WORK_FOLDER IMAGES RUNS
// Every step that stands for a start closes the index first, as a new process would find it.
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <ctime>

#include "common/files.h"
#include "common/json.h"
#include "imagedata/generation_command.h"
#include "index/image_index.h"
#include "index/index_location.h"
#include "index/process_index.h"
#include "library/scanner.h"
#include "settings/settings.h"

using namespace fig;

namespace {

double median_ms(int runs, const std::function<void()>& before, const std::function<void()>& step) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        before();
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void progress(const char* what) {
    std::fprintf(stderr, "  %s\n", what);
}

std::vector<std::string> list_folders(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_name[0] != '.' && entry->d_name[0] != '_' && entry->d_type == DT_DIR)
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

// The floor of a reconciliation: the category listings and, per item, a stat of its folder,
// its record and each media folder its kind has, on as many threads as the scan takes.
size_t plain_walk(const std::string& root) {
    struct Pending {
        std::string folder;
        std::vector<const char*> media;
    };
    std::vector<Pending> items;
    const std::vector<const char*> character = {"Foundation", "Angles", "Shots", "Voice"};
    const std::vector<const char*> location = {"Foundation", "Angles", "Shots"};
    const std::vector<const char*> project = {"Shots", "Videos"};
    for (const auto& [category, media] : {std::pair{"Characters", &character}, std::pair{"Locations", &location},
                                          std::pair{"Projects", &project}})
        for (const std::string& name : list_folders(root + "/" + category))
            items.push_back({root + "/" + category + "/" + name, *media});
    std::atomic<size_t> next{0}, found{0};
    const auto work = [&] {
        for (size_t index = next++; index < items.size(); index = next++) {
            struct stat status {};
            size_t here = ::stat(items[index].folder.c_str(), &status) == 0;
            here += ::stat((items[index].folder + "/_meta.json").c_str(), &status) == 0;
            for (const char* media : items[index].media)
                here += ::stat((items[index].folder + "/" + media).c_str(), &status) == 0;
            found += here;
        }
    };
    const size_t threads = items.size() < 64 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < threads; ++index)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
    return found;
}

// Every image the library's items show, as the page lists them for read_image_prompts.
std::vector<std::string> image_urls(const Json& library) {
    std::vector<std::string> urls;
    for (const char* kind : {"personen", "orte", "projekte"})
        for (const Json& item : library.at(kind)) {
            if (item.contains("heroImage") && item.at("heroImage").is_string())
                urls.push_back(item.at("heroImage").get<std::string>());
            for (const char* media : {"foundation", "angles", "shots"})
                if (item.contains(media))
                    for (const Json& url : item.at(media))
                        urls.push_back(url.get<std::string>());
        }
    return urls;
}

// One start's background read of every image's prompts, in calls of 200 as the page makes
// them: the images it read rather than found in the index.
uint64_t read_all_prompts(const std::vector<std::string>& urls) {
    const uint64_t before = images_read_for_generation_data();
    for (size_t offset = 0; offset < urls.size(); offset += 200) {
        const std::vector<std::string> call(urls.begin() + static_cast<long>(offset),
                                            urls.begin() + static_cast<long>(std::min(urls.size(), offset + 200)));
        if (!read_image_prompts_command(call).ok()) {
            std::fprintf(stderr, "read_image_prompts failed\n");
            std::exit(1);
        }
    }
    return images_read_for_generation_data() - before;
}

// Bytes the database takes, WAL included, as SQLite counts its pages.
int64_t database_bytes(const std::string& file) {
    sqlite3* database = nullptr;
    int64_t bytes = -1;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            bytes = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return bytes;
}

// Rows shaped like real ones: a few hundred characters of prompt, twenty models, eight
// samplers, fifty LoRAs (none to three an image), a generator of five.
std::vector<IndexedImage> synthetic_images(size_t count) {
    static const char* words[] = {"portrait", "harbour", "freckles", "neon", "rain", "cinematic", "soft light", "forest",
                                  "armour", "red coat", "smile", "night", "detailed", "masterpiece", "snow", "castle"};
    static const char* samplers[] = {"Euler", "Euler a", "DPM++ 2M", "DPM++ SDE", "DDIM", "UniPC", "LMS", "Heun"};
    static const char* generators[] = {"ComfyUI", "Stable Diffusion web UI", "InvokeAI", "NovelAI", "Fooocus"};
    std::vector<IndexedImage> images(count);
    uint64_t state = 42;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>(state >> 33);
    };
    for (size_t index = 0; index < count; ++index) {
        IndexedImage& image = images[index];
        image.path = "Characters/Item " + std::to_string(index / 4) + "/Shots/" + std::to_string(index % 4) + ".png";
        image.identity = {8000 + index, 1'700'000'000'000'000'000ull + index};
        image.width = 832;
        image.height = 1216;
        image.generator = generators[next() % 5];
        image.model = "model " + std::to_string(next() % 20);
        image.seed = std::to_string(next());
        image.sampler = samplers[next() % 8];
        std::string prompt;
        while (prompt.size() < 300)
            prompt += std::string(prompt.empty() ? "" : ", ") + words[next() % 16] + " " + std::to_string(next() % 500);
        image.prompt = prompt;
        image.negative_prompt = "blurry, lowres";
        for (size_t lora = next() % 4; lora > 0; --lora)
            image.loras.push_back("lora " + std::to_string(next() % 50));
        image.search_prompts = prompt;
        image.record_json = to_compact_json(Json{{"generator", *image.generator}, {"prompt", prompt}, {"model", *image.model}});
    }
    return images;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: library_index_bench ROOT WORK_FOLDER IMAGES RUNS\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string work = argv[2];
    const size_t image_count = std::stoul(argv[3]);
    const int runs = std::max(1, std::atoi(argv[4]));
    const std::string cache = work + "/cache";
    const std::string data = work + "/data";
    (void)create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (auto saved = save_config(root); !saved.ok()) {
        std::fprintf(stderr, "bench: %s\n", saved.error().c_str());
        return 1;
    }
    const std::string blocked = work + "/no-cache";  // a file: no index can be made below it
    (void)create_directories(cache);
    std::FILE* file = std::fopen(blocked.c_str(), "w");
    if (file)
        std::fclose(file);
    Json figures = Json::object();
    const auto use_cache = [&](const std::string& folder) {
        close_library_index();
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    };

    progress("the whole scan without an index");
    size_t answer_bytes = 0;
    figures["scanWithoutIndexMs"] =
        median_ms(runs, [&] { use_cache(blocked); }, [&] { answer_bytes = scan_structure_json(root).size(); });
    figures["answerBytes"] = answer_bytes;

    use_cache(cache);
    const std::string index_file = index_file_for_root(root);
    progress("the first scan, storing the index");
    figures["firstScanMs"] = median_ms(
        runs, [&] { use_cache(cache); ImageIndex::discard(index_file); }, [&] { scan_structure_json(root); });
    const int64_t items_bytes = database_bytes(index_file);

    progress("the last known library from a warm index");
    std::string snapshot;
    figures["snapshotMs"] = median_ms(runs, [&] { use_cache(cache); }, [&] { snapshot = library_snapshot_json(root); });
    const Json picture = Json::parse(snapshot);
    size_t items = 0;
    for (const char* kind : {"personen", "orte", "projekte"})
        items += picture.at("library").at(kind).size();
    figures["items"] = items;
    const int64_t since = picture.at("since").get<int64_t>();

    // The reconciliation and its floor take turns, so that both meet the same moments of the
    // machine's other work: measured one series after the other, a change of load between
    // them moved the ratio of these short steps from 0.8x to 1.3x at 1,000 items.
    progress("a reconciliation of the unchanged library, and its floor: a plain walk stat-ing the same folders");
    const uint64_t scanned_before = item_folders_scanned();
    size_t changes = 0;
    std::vector<double> reconcile_times, walk_times;
    const auto timed = [](const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const int pair_runs = std::max(runs, 9);
    for (int run = 0; run < pair_runs; ++run) {
        use_cache(cache);
        reconcile_times.push_back(
            timed([&] { changes = Json::parse(reconcile_library_json(root, since)).at("items").size(); }));
        walk_times.push_back(timed([&] { plain_walk(root); }));
    }
    std::sort(reconcile_times.begin(), reconcile_times.end());
    std::sort(walk_times.begin(), walk_times.end());
    figures["reconcileMs"] = reconcile_times[reconcile_times.size() / 2];
    figures["plainWalkMs"] = walk_times[walk_times.size() / 2];
    figures["reconcileRuns"] = pair_runs;
    figures["reconcileItemsRead"] = item_folders_scanned() - scanned_before;
    figures["reconcileChanges"] = changes;
    figures["indexBytesPerItem"] = items ? static_cast<double>(items_bytes) / static_cast<double>(items) : 0;
    progress("opening the index, as every start does first");
    figures["indexOpenMs"] = median_ms(runs, [&] { use_cache(cache); }, [&] { library_index_for_root(root); });

    // The page reads every image's prompts in the background at each start: the first start
    // reads them all into the index, a second one (a new process) should read none.
    progress("the first start's background read of every image");
    const std::vector<std::string> urls = image_urls(picture.at("library"));
    figures["libraryImages"] = urls.size();
    use_cache(cache);
    auto started = std::chrono::steady_clock::now();
    figures["firstStartImagesRead"] = read_all_prompts(urls);
    figures["firstStartImagesMs"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    progress("a second start's");
    use_cache(cache);
    started = std::chrono::steady_clock::now();
    figures["secondStartImagesRead"] = read_all_prompts(urls);
    figures["secondStartImagesMs"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const int64_t bytes_before_synthetic = database_bytes(index_file);

    if (image_count > 0) {
        progress("storing synthetic image rows");
        use_cache(cache);
        const auto index = library_index_for_root(root);
        const std::vector<IndexedImage> images = synthetic_images(image_count);
        for (size_t start = 0; start < images.size(); start += 1000)
            (void)index->store(std::vector<IndexedImage>(images.begin() + static_cast<long>(start),
                                                         images.begin() + static_cast<long>(std::min(start + 1000, images.size()))));
        figures["images"] = image_count;
        figures["indexBytesPerImage"] =
            static_cast<double>(database_bytes(index_file) - bytes_before_synthetic) / static_cast<double>(image_count);
        progress("a generation-data filter, counts and a search over them");
        // Each a few milliseconds: more runs, so that one slice lost to other work on the
        // machine does not make the median.
        const int query_runs = std::max(runs, 9);
        size_t matched = 0;
        figures["filterModelMs"] = median_ms(query_runs, [] {}, [&] {
            matched = index->find_images(ImageFilter{.model = "model 7", .sampler = "Euler"}).value().size();
        });
        figures["filterModelMatches"] = matched;
        figures["filterLoraMs"] = median_ms(query_runs, [] {}, [&] {
            matched = index->find_images(ImageFilter{.lora = "lora 13"}).value().size();
        });
        figures["filterLoraMatches"] = matched;
        figures["countModelsMs"] = median_ms(query_runs, [] {}, [&] { index->count_images("model", {}).value(); });
        figures["countLorasMs"] = median_ms(query_runs, [] {}, [&] { index->count_images("lora", {}).value(); });
        figures["searchMs"] = median_ms(query_runs, [] {}, [&] {
            matched = index->find_images(ImageFilter{.text = "harbour freck"}).value().size();
        });
        figures["searchMatches"] = matched;
    }
    std::printf("%s\n", to_compact_json(figures).c_str());
    return 0;
}
