#pragma once
// Small images made in the test, in the formats the library holds, and what a decoder says
// of image bytes.
#include <string>

namespace fig::testing {

// Noise of width x height in RGB, encoded as extension says: png, jpg, webp, gif or bmp.
std::string noise_image(int width, int height, const std::string& extension);

struct ImageShape {
    bool readable = false;
    int width = 0;
    int height = 0;
};

// Decodes every pixel: a PNG that only starts well is not readable.
ImageShape decode_image(const std::string& bytes);

}  // namespace fig::testing
