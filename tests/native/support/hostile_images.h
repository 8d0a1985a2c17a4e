#pragma once
// Files whose headers declare far more than they hold: what a decoder would allocate for is
// in the header, a few bytes, whatever follows.
#include <cstdint>
#include <string>

namespace fig::testing {

// A GIF whose logical screen and one frame are width x height (35 bytes).
std::string gif_declaring(uint16_t width, uint16_t height);
// An animation: a small screen, frames frames of frame_width x frame_height at (left, top),
// each disposed to the previous frame (so a decoder keeps a second canvas).
std::string gif_animation(uint16_t screen, uint16_t frame_width, uint16_t frame_height, int frames,
                          uint16_t left = 0, uint16_t top = 0);
// A PNG whose IHDR declares width x height RGBA, interlaced or not, with a few bytes of data.
std::string png_declaring(uint32_t width, uint32_t height, bool interlaced = false);
// A JPEG whose frame header declares width x height in three components (4:4:4).
std::string jpeg_declaring(uint16_t width, uint16_t height, bool progressive);
// An animated WebP of width x height with frames empty frames.
std::string webp_animation(uint32_t width, uint32_t height, int frames);

}  // namespace fig::testing
