#pragma once
// A GInputStream over a byte range of an open asset file. WebKit reads a scheme's stream to
// its end whatever length it was told, so a partial answer needs a stream that stops at the
// range's last byte.
#include <gio/gio.h>

#include <cstdint>
#include <memory>

#include "host/asset_files.h"

namespace fig {

// length bytes from offset; the stream holds the file open until it is closed or freed.
GInputStream* asset_range_stream_new(std::shared_ptr<AssetFile> file, uint64_t offset, uint64_t length);

}  // namespace fig
