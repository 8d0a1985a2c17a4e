#pragma once
// Owning pointer for GObject instances: one reference, dropped on destruction.
#include <glib-object.h>

#include <utility>

namespace fig {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller already owns (a "transfer full" return value).
    explicit GObjectPtr(T* owned) : object_(owned) {}
    ~GObjectPtr() { reset(); }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_)
            g_object_ref(object_);
    }
    GObjectPtr& operator=(const GObjectPtr& other) {
        if (this != &other) {
            reset();
            object_ = other.object_;
            if (object_)
                g_object_ref(object_);
        }
        return *this;
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    // Adds a reference to an object the caller does not own ("transfer none").
    static GObjectPtr share(T* borrowed) {
        if (borrowed)
            g_object_ref(borrowed);
        return GObjectPtr(borrowed);
    }

    void reset() {
        if (object_)
            g_object_unref(std::exchange(object_, nullptr));
    }
    T* get() const { return object_; }
    T* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace fig
