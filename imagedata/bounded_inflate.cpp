/*
 * Inflates a zlib stream or gzip member into a string through one 64 KiB stack buffer. It checks
 * the running total against limit after every inflate call, so the output never grows past limit
 * bytes.
 */
#include "imagedata/bounded_inflate.h"

#include <zlib.h>

namespace fig {

std::optional<std::string> inflate_bounded(std::string_view compressed, size_t limit, DeflateWrapper wrapper) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead.
    const int window_bits = wrapper == DeflateWrapper::Gzip ? 16 + MAX_WBITS : MAX_WBITS;
    if (inflateInit2(&stream, window_bits) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - stream.avail_out;
        // The check comes before the append, so out never exceeds limit. With limit 100, 90 bytes
        // held and 20 just produced, it fails even if the stream would have ended there.
        if (out.size() + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, produced);
    }
    inflateEnd(&stream);
    // Reached also when inflate stops on corrupt data or on input that runs out before the end of
    // the stream.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

}  // namespace fig
