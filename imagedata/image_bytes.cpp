/*
 * Implements the two byte sources. MemoryBytes slices a view it does not own. DescriptorBytes
 * copies the first head_size bytes when it is built and serves any read that lies wholly inside
 * that copy, using pread otherwise.
 */
#include "imagedata/image_bytes.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace fig {

std::string MemoryBytes::read(uint64_t offset, size_t length) const {
    if (offset >= bytes_.size())
        return {};
    return std::string(bytes_.substr(static_cast<size_t>(offset), length));
}

DescriptorBytes::DescriptorBytes(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {
    head_ = read_from_file(0, static_cast<size_t>(std::min<uint64_t>(size_, head_size)));
}

std::string DescriptorBytes::read(uint64_t offset, size_t length) const {
    if (offset >= size_)
        return {};
    // Clamping keeps offset + length within size_, so asking for 100 bytes at offset 10 of a
    // 50-byte file asks for 40.
    length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    if (offset + length <= head_.size())
        return head_.substr(static_cast<size_t>(offset), length);
    return read_from_file(offset, length);
}

std::string DescriptorBytes::read_from_file(uint64_t offset, size_t length) const {
    std::string bytes(length, '\0');
    size_t filled = 0;
    while (filled < length) {
        const ssize_t count =
            ::pread(descriptor_, bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
        // An interrupted call is retried; end of file or any other error stops the loop, and the
        // string shrinks to what was filled.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        filled += static_cast<size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace fig
