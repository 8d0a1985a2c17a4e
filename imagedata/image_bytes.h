#pragma once
// Bounded random access to the bytes of one image, from memory or from an open file. Readers
// of image containers ask for small pieces at offsets and never hold more than they asked.
#include <cstdint>
#include <string>
#include <string_view>

namespace fig {

class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual uint64_t size() const = 0;
    // Up to length bytes from offset: fewer at the end of the image or when reading fails.
    virtual std::string read(uint64_t offset, size_t length) const = 0;
};

class MemoryBytes final : public ImageBytes {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    std::string read(uint64_t offset, size_t length) const override;

private:
    std::string_view bytes_;
};

// Reads through pread on a descriptor the caller keeps open. The head of the file is read
// once in one call, since the metadata of most images sits there and small reads after it
// would each cost a system call.
class DescriptorBytes final : public ImageBytes {
public:
    static constexpr size_t head_size = 64 * 1024;

    DescriptorBytes(int descriptor, uint64_t size);
    uint64_t size() const override { return size_; }
    std::string read(uint64_t offset, size_t length) const override;

private:
    std::string read_from_file(uint64_t offset, size_t length) const;

    int descriptor_;
    uint64_t size_;
    std::string head_;
};

}  // namespace fig
