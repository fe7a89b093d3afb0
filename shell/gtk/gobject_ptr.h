#pragma once
// Owning wrappers for GLib and GObject references.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace shell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to an object someone else owns.
template <class T>
GObjectPtr<T> add_ref(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr<T>(object);
}

// A weak reference to an object: it does not keep it alive, and is empty once it is gone.
template <class T>
class WeakRef {
  public:
    explicit WeakRef(T* object) { g_weak_ref_init(&ref_, object); }
    ~WeakRef() { g_weak_ref_clear(&ref_); }
    WeakRef(const WeakRef&) = delete;
    WeakRef& operator=(const WeakRef&) = delete;
    // A strong reference while the object lives, else null.
    GObjectPtr<T> get() const { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

  private:
    mutable GWeakRef ref_;  // g_weak_ref_get takes it mutable; reading changes nothing
};

struct GUriUnref {
    void operator()(GUri* uri) const {
        if (uri) g_uri_unref(uri);
    }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes) g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* e) const {
        if (e) g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* v) const {
        if (v) g_variant_unref(v);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Receives a GError* out-parameter, as in call(&error.out()).
class ErrorSlot {
  public:
    GError** out() { return &raw_; }
    GErrorPtr take() { return GErrorPtr(std::exchange(raw_, nullptr)); }
    ~ErrorSlot() { take(); }
    explicit operator bool() const { return raw_ != nullptr; }
    const char* message() const { return raw_ ? raw_->message : ""; }

  private:
    GError* raw_ = nullptr;
};

}  // namespace shell::gtk
