/*
 * Defines a private GInputStream subclass whose reads call AssetFile::read_at from a moving
 * position up to a fixed end, so nothing past the range is returned. The file's shared_ptr sits in
 * a heap box so that the plain C instance struct can own it. Close and finalize both free the box
 * through release_file, whose null reset makes the second call harmless. After close, reads report
 * end of stream.
 */
#include "host/desktop/asset_stream.h"

#include <algorithm>
#include <cerrno>

namespace fig {
namespace {

struct AssetRangeStream {
    GInputStream parent;
    std::shared_ptr<AssetFile>* file;  // null once closed
    // position is the next byte to read and end is one past the range's last byte; read only moves
    // position forward by what read_at returned.
    uint64_t position;
    uint64_t end;
};

struct AssetRangeStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(AssetRangeStream, asset_range_stream, G_TYPE_INPUT_STREAM)

gssize asset_range_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
    auto* self = reinterpret_cast<AssetRangeStream*>(stream);
    if (!self->file || self->position >= self->end)
        return 0;
    // For example, with position 100, end 200 and count 4096, the read asks for 100 bytes. The min
    // keeps a large buffer from reading past the range.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, self->end - self->position));
    const ssize_t got = (*self->file)->read_at(self->position, static_cast<char*>(buffer), wanted);
    if (got < 0) {
        // errno is copied first, before the GLib calls below could change it.
        const int code = errno;
        g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
        return -1;
    }
    // A file cut short since it was opened ends the stream early instead of looping.
    if (got == 0)
        self->end = self->position;
    self->position += static_cast<uint64_t>(got);
    return got;
}

// Used by both close and finalize; the reset to null makes the later call a no-op and makes reads
// after close return 0.
void release_file(AssetRangeStream* self) {
    delete self->file;
    self->file = nullptr;
}

gboolean asset_range_stream_close(GInputStream* stream, GCancellable*, GError**) {
    release_file(reinterpret_cast<AssetRangeStream*>(stream));
    return TRUE;
}

void asset_range_stream_finalize(GObject* object) {
    release_file(reinterpret_cast<AssetRangeStream*>(object));
    G_OBJECT_CLASS(asset_range_stream_parent_class)->finalize(object);
}

void asset_range_stream_class_init(AssetRangeStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = asset_range_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = asset_range_stream_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = asset_range_stream_close;
}

void asset_range_stream_init(AssetRangeStream* self) {
    self->file = nullptr;
    self->position = 0;
    self->end = 0;
}

}  // namespace

GInputStream* asset_range_stream_new(std::shared_ptr<AssetFile> file, uint64_t offset, uint64_t length) {
    auto* self = static_cast<AssetRangeStream*>(g_object_new(asset_range_stream_get_type(), nullptr));
    // The box owns one reference to the file until release_file deletes it on close or finalize.
    self->file = new std::shared_ptr<AssetFile>(std::move(file));
    self->position = offset;
    self->end = offset + length;
    return G_INPUT_STREAM(self);
}

}  // namespace fig
