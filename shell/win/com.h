#pragma once
// COM without WRL (mingw-w64 has none): an owning interface pointer, and handler objects made from
// functions for the SDK's one-method callback interfaces.

#include <atomic>
#include <functional>
#include <utility>

#include "webview2_sdk.h"

namespace shell::win {

// Holds one reference to a COM object and releases it when it goes.
template <class Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes the reference from a call that returned one.
    static ComPtr adopt(Interface* raw) {
        ComPtr held;
        held.raw_ = raw;
        return held;
    }
    // Takes a reference of its own.
    static ComPtr share(Interface* raw) {
        if (raw) raw->AddRef();
        return adopt(raw);
    }
    ComPtr(const ComPtr& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
    }
    Interface* get() const { return raw_; }
    Interface* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For an out-parameter: releases what it held first.
    Interface** put() {
        reset();
        return &raw_;
    }

    // The same object seen through another interface, or empty when it has none.
    template <class Other>
    ComPtr<Other> as() const {
        ComPtr<Other> other;
        if (raw_) raw_->QueryInterface(iid_of<Other>(), reinterpret_cast<void**>(other.put()));
        return other;
    }

  private:
    Interface* raw_ = nullptr;
};

// Reference counting and QueryInterface for an object implementing `Interface` only.
template <class Interface>
class ComObject : public Interface {
  public:
    virtual ~ComObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, iid_of<IUnknown>()) || IsEqualIID(iid, iid_of<Interface>())) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

  private:
    std::atomic<ULONG> references_{1};
};

template <class Interface, class Method = decltype(&Interface::Invoke)>
class Handler;

// A handler whose Invoke calls a function with the same arguments.
template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface> {
  public:
    explicit Handler(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

  private:
    std::function<HRESULT(Args...)> body_;
};

// A new handler object implementing `Interface` with `body`.
template <class Interface, class Body>
ComPtr<Interface> make_handler(Body body) {
    return ComPtr<Interface>::adopt(new Handler<Interface>(std::move(body)));
}

}  // namespace shell::win
