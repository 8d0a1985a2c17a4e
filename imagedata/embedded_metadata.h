#pragma once
// Where JPEG and WebP files keep their metadata: the EXIF block (a TIFF structure) and the
// XMP packet. Found by walking the container's segments or chunks within fixed bounds.
#include <string>
#include <string_view>

#include "imagedata/image_bytes.h"

namespace fig {

struct EmbeddedMetadata {
    std::string exif;  // the TIFF structure, from its "II" or "MM" header on; empty when absent
    std::string xmp;   // the XMP packet's text; empty when absent
};

bool is_jpeg(const ImageBytes& bytes);
bool is_webp(const ImageBytes& bytes);

// The first EXIF block and XMP packet before the image data of a JPEG file.
EmbeddedMetadata read_jpeg_metadata(const ImageBytes& bytes);
// The EXIF and XMP chunks of a WebP file.
EmbeddedMetadata read_webp_metadata(const ImageBytes& bytes);

}  // namespace fig
