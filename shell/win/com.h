#pragma once
// COM without WRL (mingw-w64 has none): an owning interface pointer, objects that count their own
// references, handler objects made from functions for the SDK's one-method callback interfaces, a
// handler's subscription to an event, and the strings COM hands over.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "shell/result.h"
#include "webview2_sdk.h"
#include "wide.h"

namespace shell::win {

// The system's or the runtime's answer to a call, as a failure of `kind` that keeps the code.
inline Failure failure_of(HRESULT result, FailureKind kind = FailureKind::Failed) {
    Failure failure{kind};
    failure.code = static_cast<std::uint32_t>(result);
    return failure;
}

// A call's answer as a result: only the COM boundary itself speaks in HRESULTs.
inline Result<> checked(HRESULT result, FailureKind kind = FailureKind::Failed) {
    if (FAILED(result)) return failure_of(result, kind);
    return {};
}

// At the COM boundary (a method of ours the runtime calls): a result as the HRESULT it answers.
inline HRESULT hresult_of(const Result<>& result) {
    if (result) return S_OK;
    const auto code = static_cast<HRESULT>(result.error().code);
    return FAILED(code) ? code : E_FAIL;
}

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
    // One of our objects seen through an interface it implements.
    template <class Derived>
    requires(!std::is_same_v<Derived, Interface> && std::is_convertible_v<Derived*, Interface*>)
        ComPtr(ComPtr<Derived> other)
        : raw_(other.detach()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
    }
    Interface* get() const { return raw_; }
    // Gives up the reference without releasing it.
    Interface* detach() { return std::exchange(raw_, nullptr); }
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

// What a completion handler hands over: the object with a reference of our own, or the failure
// (a success that gives no object is none).
template <class Interface>
Result<ComPtr<Interface>> given(HRESULT result, Interface* object,
                                FailureKind kind = FailureKind::Failed) {
    if (FAILED(result)) return failure_of(result, kind);
    if (!object) return failure_of(E_FAIL, kind);
    return ComPtr<Interface>::share(object);
}

// Reference counting and QueryInterface for an object implementing `Interfaces` (IUnknown is the
// first one's).
template <class First, class... Rest>
class ComObject : public First, public Rest... {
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
        *out = nullptr;
        if (IsEqualIID(iid, iid_of<IUnknown>())) {
            *out = static_cast<First*>(this);
        } else {
            ((IsEqualIID(iid, iid_of<First>()) ? void(*out = static_cast<First*>(this)) : void()),
             ...,
             (IsEqualIID(iid, iid_of<Rest>()) ? void(*out = static_cast<Rest*>(this)) : void()));
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

  private:
    std::atomic<ULONG> references_{1};
};

// A new object of ours, held by its first reference.
template <class Object, class... Args>
ComPtr<Object> make_com_object(Args&&... args) {
    return ComPtr<Object>::adopt(new Object(std::forward<Args>(args)...));
}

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

// A handler registered with an event of a runtime object: removed from it when this goes.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    Subscription& operator=(Subscription other) noexcept {
        std::swap(remove_, other.remove_);
        return *this;
    }

    void reset() {
        if (auto remove = std::exchange(remove_, nullptr)) remove();
    }
    explicit operator bool() const { return static_cast<bool>(remove_); }

  private:
    std::function<void()> remove_;
};

// Registers `body` as the handler `Interface` of an event of `source` (its add_ and remove_
// methods), keeping the token to remove it with; empty when the runtime refuses it.
template <class Interface, class Source, class Body>
Subscription subscribe(std::type_identity_t<Source>* source,
                       HRESULT (STDMETHODCALLTYPE Source::*add)(Interface*,
                                                                EventRegistrationToken*),
                       HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                       Body body) {
    if (!source) return {};
    EventRegistrationToken token{};
    auto handler = make_handler<Interface>(std::move(body));
    if (FAILED((source->*add)(handler.get(), &token))) return {};
    return Subscription(
        [held = ComPtr<Source>::share(source), remove, token] { (held.get()->*remove)(token); });
}

// A string that a COM call allocated with CoTaskMemAlloc, freed when this goes.
class CoString {
  public:
    CoString() = default;
    ~CoString() { reset(); }
    CoString(CoString&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    CoString& operator=(CoString other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }

    void reset() { CoTaskMemFree(std::exchange(raw_, nullptr)); }
    // For an out-parameter: frees what it held first.
    LPWSTR* put() {
        reset();
        return &raw_;
    }
    explicit operator bool() const { return raw_ != nullptr; }
    LPCWSTR get() const { return raw_; }
    // At most `limit` units of it (none when null).
    std::wstring_view view(std::size_t limit = std::wstring_view::npos) const {
        return raw_ ? std::wstring_view(raw_, wcsnlen(raw_, limit)) : std::wstring_view();
    }
    std::string utf8() const { return to_utf8(view()); }

  private:
    LPWSTR raw_ = nullptr;
};

}  // namespace shell::win
