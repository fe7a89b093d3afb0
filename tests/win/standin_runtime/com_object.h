#pragma once
// COM objects of the stand-in, written against the SDK's C view of its interfaces (CINTERFACE):
// each object starts with its vtable pointer, and a vtable is the SDK's own struct, so every
// method sits where the SDK puts it. Slots the stand-in does not implement answer E_NOTIMPL and
// are recorded with their index.

#include <windows.h>
// After <windows.h>.
#include <WebView2.h>

#include <array>
#include <cstddef>
#include <utility>

#include "record.h"

namespace standin {

// The start of every object: what QueryInterface, AddRef and Release need.
struct Header {
    const void* vtbl;
    LONG references;
    std::array<const IID*, 8> interfaces;  // besides IUnknown; unused entries are null
};

HRESULT STDMETHODCALLTYPE query_interface(void* self, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE add_ref(void* self);
ULONG STDMETHODCALLTYPE release(void* self);

inline constexpr std::size_t MAX_SLOTS = 192;

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE unimplemented() {
    write(Record("unimplemented").number("slot", static_cast<long long>(Slot)));
    return E_NOTIMPL;
}

template <std::size_t... Slots>
const std::array<void*, sizeof...(Slots)>& unimplemented_slots(std::index_sequence<Slots...>) {
    static const std::array<void*, sizeof...(Slots)> slots{
        reinterpret_cast<void*>(&unimplemented<Slots>)...};
    return slots;
}

// A vtable of the SDK's layout `Vtbl` whose methods are all unimplemented but IUnknown's.
template <class Vtbl>
Vtbl blank_vtable() {
    constexpr std::size_t count = sizeof(Vtbl) / sizeof(void*);
    static_assert(count <= MAX_SLOTS && sizeof(Vtbl) % sizeof(void*) == 0);
    Vtbl vtbl{};
    auto* slots = reinterpret_cast<void**>(&vtbl);
    const auto& stubs = unimplemented_slots(std::make_index_sequence<MAX_SLOTS>());
    for (std::size_t i = 0; i < count; ++i) slots[i] = stubs[i];
    slots[0] = reinterpret_cast<void*>(&query_interface);
    slots[1] = reinterpret_cast<void*>(&add_ref);
    slots[2] = reinterpret_cast<void*>(&release);
    return vtbl;
}

// The object behind an interface pointer that the stand-in made.
template <class Object, class Interface>
Object* self(Interface* pointer) {
    return reinterpret_cast<Object*>(pointer);
}

// Copies text into memory the caller frees with CoTaskMemFree.
HRESULT co_string(const wchar_t* text, LPWSTR* out);
HRESULT co_string(const std::wstring& text, LPWSTR* out);

}  // namespace standin
