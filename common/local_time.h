#pragma once
#include <ctime>
#include <string>

namespace fig {

// "%Y-%m-%d %H:%M", minutes without seconds, as the prompt history stores it.
std::string format_timestamp(const std::tm& time);
std::string current_local_timestamp();
// "%Y%m%d-%H%M%S", for names of kept copies.
std::string current_local_file_stamp();

}  // namespace fig
