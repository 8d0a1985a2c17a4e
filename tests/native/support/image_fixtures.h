#pragma once
// Small images built byte by byte the way each writer lays them out: PNG text chunks, JPEG
// APP1 segments and WebP chunks, with Exif (TIFF) blocks holding a UserComment.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fig::testing {

// One PNG chunk with its length and CRC; length_override writes a different length field.
std::string png_chunk(std::string_view type, std::string_view data, int64_t length_override = -1);
std::string png_text_chunk(std::string_view keyword, std::string_view latin1_text);
std::string png_ztxt_chunk(std::string_view keyword, std::string_view text);
std::string png_itxt_chunk(std::string_view keyword, std::string_view utf8_text, bool compressed);
// A 2x2 PNG with the given chunks before its image data, and after_image_data after it.
std::string png_file(const std::vector<std::string>& chunks, const std::vector<std::string>& after_image_data = {});

// A TIFF structure (Exif block) whose Exif IFD holds a UserComment of exactly these bytes
// (8-byte character code included).
std::string tiff_with_user_comment(std::string_view comment, bool little_endian);
std::string user_comment_unicode(std::u16string_view text, bool big_endian);

// A JPEG with APP1 segments (Exif block, XMP packet) before a minimal scan.
std::string jpeg_file(std::string_view exif_tiff, std::string_view xmp);
// A WebP with EXIF and XMP chunks; exif_with_header puts "Exif\0\0" before the TIFF header.
std::string webp_file(std::string_view exif_tiff, std::string_view xmp, bool exif_with_header = false);

// A TIFF structure whose IFD0 holds these ASCII tags (tag number, text), as ComfyUI's WebP
// savers write "prompt:{...}" into Model and "workflow:{...}" into Make.
std::string tiff_with_ifd0_texts(const std::vector<std::pair<uint16_t, std::string>>& texts, bool little_endian);
// An animated WebP: frames ANMF chunks of frame_size bytes each, then the EXIF chunk.
std::string animated_webp_file(std::string_view exif_tiff, size_t frames, size_t frame_size = 64);

// An 8-bit PNG of width x height (RGBA, or RGB when alpha is false), its rows written with
// every filter type in turn, whose pixels hide the stealth text: signature (15 bytes), the
// bit count, then payload, in the lowest bit of alpha (or of red, green and blue with
// in_colour), down each column. An empty signature hides nothing; bit_count >= 0 writes that
// count instead of the payload's.
std::string stealth_png(uint32_t width, uint32_t height, std::string_view signature, std::string_view payload,
                        bool in_colour = false, bool alpha = true, int64_t bit_count = -1);

std::string compress_zlib(std::string_view data);
std::string compress_gzip(std::string_view data);
// count zero bytes compressed, without ever holding them: a small file that inflates huge.
std::string zlib_of_zeros(size_t count);

}  // namespace fig::testing
