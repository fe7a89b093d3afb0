#include "com_object.h"

#include <cstring>
#include <string>

namespace standin {

HRESULT STDMETHODCALLTYPE query_interface(void* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    auto* header = static_cast<Header*>(self);
    bool known = IsEqualIID(iid, IID_IUnknown);
    // Unused entries are null, so the pointer is tested before IsEqualIID reads through it.
    for (const IID* entry : header->interfaces) known = known || (entry && IsEqualIID(iid, *entry));
    if (!known) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = self;
    // The pointer handed out carries its own reference, which the caller gives back through
    // release.
    add_ref(self);
    return S_OK;
}

// Objects are never freed: a test double lives as long as the process it runs in.
ULONG STDMETHODCALLTYPE add_ref(void* self) {
    return static_cast<ULONG>(InterlockedIncrement(&static_cast<Header*>(self)->references));
}

ULONG STDMETHODCALLTYPE release(void* self) {
    return static_cast<ULONG>(InterlockedDecrement(&static_cast<Header*>(self)->references));
}

HRESULT co_string(const wchar_t* text, LPWSTR* out) {
    return co_string(std::wstring(text ? text : L""), out);
}

HRESULT co_string(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    // One more character for the terminator that c_str() supplies: "ab" takes (2 + 1) * 2 = 6
    // bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

}  // namespace standin
