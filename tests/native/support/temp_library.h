#pragma once
// Test fixtures on real temporary folders: a data folder for the settings, a library root,
// and a way to run the real binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fig::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

void write_text(const std::string& path, const std::string& text);  // creates parent folders
std::string read_text(const std::string& path);
void make_folders(const std::string& path);
bool exists(const std::string& path);
std::vector<std::string> folder_names(const std::string& folder);  // sorted

// A fresh XDG_DATA_HOME and a library root stored in its settings file, and a fresh
// XDG_CACHE_HOME for the library's index.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string root() const { return root_.path(); }
    std::string data_home() const { return data_.path(); }
    std::string cache_home() const { return cache_.path(); }
    std::string config_path() const;
    void forget_root();

private:
    TempFolder data_;
    TempFolder root_;
    TempFolder cache_;
    std::string saved_data_home_;
    bool had_data_home_ = false;
    std::string saved_cache_home_;
    bool had_cache_home_ = false;
};

struct ProcessResult {
    int exit_code = -1;   // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Runs program (argv[0], no shell), feeding input on stdin. A process still running after
// timeout_seconds is killed and reported as timed out, so a hang fails a test, not the suite.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "",
                          int timeout_seconds = 120);

// Runs build/figurarium with arguments (no shell), feeding input on stdin.
ProcessResult run_figurarium(const std::vector<std::string>& arguments, const std::string& input = "",
                             int timeout_seconds = 120);

// One moment at which a kill can land: just before the occurrence-th call (from 1) of a
// system call that changes the file system (or flushes it).
struct KillPoint {
    std::string system_call;
    int occurrence = 0;
};

// The kill points of one run of build/figurarium with arguments, traced with strace. A few
// moments cannot be told apart from start-up (a file created with as low a count of opens as
// the main thread reached loading libraries); the kill before the next call of the command
// (the write into that file) stands for them, with the new empty file as the only difference.
std::vector<KillPoint> file_system_kill_points(const std::vector<std::string>& arguments);

// Runs build/figurarium with arguments under strace, which kills it with SIGKILL on entry to
// the kill point's call: the call and everything after it never happen.
ProcessResult run_figurarium_killed_at(const std::vector<std::string>& arguments, const KillPoint& point);

bool strace_available();

}  // namespace fig::testing
