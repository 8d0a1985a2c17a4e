#pragma once
// Numbers and entries of a TIFF structure (an Exif block) read in its byte order, answering
// nothing past its end.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace fig {

// An IFD claiming more entries than this is damaged: real ones hold a few dozen.
inline constexpr size_t most_ifd_entries = 1000;

class TiffReader {
public:
    explicit TiffReader(std::string_view tiff) : tiff_(tiff) {
        little_endian_ = tiff.starts_with("II");
    }

    bool has_valid_header() const {
        return (tiff_.starts_with(std::string_view("II*\0", 4)) || tiff_.starts_with(std::string_view("MM\0*", 4)));
    }
    bool little_endian() const { return little_endian_; }

    std::optional<uint32_t> number(uint64_t offset, size_t width) const {
        if (offset + width > tiff_.size())
            return std::nullopt;
        uint32_t value = 0;
        for (size_t index = 0; index < width; ++index) {
            const size_t position = little_endian_ ? offset + width - 1 - index : offset + index;
            value = value << 8 | static_cast<unsigned char>(tiff_[position]);
        }
        return value;
    }

    std::optional<std::string_view> bytes(uint64_t offset, uint64_t count) const {
        if (offset > tiff_.size() || count > tiff_.size() - offset)
            return std::nullopt;
        return tiff_.substr(offset, count);
    }

    struct Entry {
        uint16_t type;
        uint32_t count;
        uint64_t entry_offset;  // where the entry starts; its value or value offset sits at +8
    };

    std::optional<Entry> find_entry(uint64_t ifd_offset, uint16_t tag) const {
        const auto count = number(ifd_offset, 2);
        if (!count || *count > most_ifd_entries)
            return std::nullopt;
        for (uint32_t index = 0; index < *count; ++index) {
            const uint64_t entry = ifd_offset + 2 + 12 * static_cast<uint64_t>(index);
            const auto entry_tag = number(entry, 2);
            const auto type = number(entry + 2, 2);
            const auto value_count = number(entry + 4, 4);
            if (!entry_tag || !type || !value_count)
                return std::nullopt;
            if (*entry_tag == tag)
                return Entry{static_cast<uint16_t>(*type), *value_count, entry};
        }
        return std::nullopt;
    }

    // The bytes of an entry of a byte-sized type (BYTE, ASCII, UNDEFINED): inside the entry
    // when they fit in four, else where its offset points.
    std::optional<std::string_view> byte_value(const Entry& entry) const {
        if (entry.type != 1 && entry.type != 2 && entry.type != 7)
            return std::nullopt;
        uint64_t value_offset = entry.entry_offset + 8;
        if (entry.count > 4) {
            const auto offset = number(entry.entry_offset + 8, 4);
            if (!offset)
                return std::nullopt;
            value_offset = *offset;
        }
        return bytes(value_offset, entry.count);
    }

    // Every entry of an IFD, in order; nothing when its count is damaged.
    std::optional<std::vector<std::pair<uint16_t, Entry>>> entries(uint64_t ifd_offset) const {
        const auto count = number(ifd_offset, 2);
        if (!count || *count > most_ifd_entries)
            return std::nullopt;
        std::vector<std::pair<uint16_t, Entry>> found;
        for (uint32_t index = 0; index < *count; ++index) {
            const uint64_t entry = ifd_offset + 2 + 12 * static_cast<uint64_t>(index);
            const auto tag = number(entry, 2);
            const auto type = number(entry + 2, 2);
            const auto value_count = number(entry + 4, 4);
            if (!tag || !type || !value_count)
                return std::nullopt;
            found.emplace_back(static_cast<uint16_t>(*tag), Entry{static_cast<uint16_t>(*type), *value_count, entry});
        }
        return found;
    }

private:
    std::string_view tiff_;
    bool little_endian_ = false;
};


}  // namespace fig
