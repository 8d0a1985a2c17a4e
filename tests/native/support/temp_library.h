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

// A fresh XDG_DATA_HOME and a library root stored in its settings file.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string root() const { return root_.path(); }
    std::string data_home() const { return data_.path(); }
    std::string config_path() const;
    void forget_root();

private:
    TempFolder data_;
    TempFolder root_;
    std::string saved_data_home_;
    bool had_data_home_ = false;
};

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs build/figurarium with arguments (no shell), feeding input on stdin.
ProcessResult run_figurarium(const std::vector<std::string>& arguments, const std::string& input = "");

}  // namespace fig::testing
