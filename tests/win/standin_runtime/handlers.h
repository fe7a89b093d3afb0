#pragma once
// The handlers registered with one event of a stand-in object, called in the order they came.

#include <windows.h>
// After <windows.h>.
#include <WebView2.h>

#include <cstddef>
#include <vector>

#include "record.h"

namespace standin {

template <class Handler>
struct Handlers {
    // A removed handler leaves an empty place, and the stand-in keeps its reference: a handler may
    // remove itself or another while it runs, as the runtime allows.
    std::vector<Handler*> list;

    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler) return E_INVALIDARG;
        handler->lpVtbl->AddRef(handler);
        list.push_back(handler);
        if (token) token->value = static_cast<INT64>(list.size());
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token, const char* event) {
        write(Record("handler-removed").text("of", event));
        if (token.value < 1 || token.value > static_cast<INT64>(list.size())) return E_INVALIDARG;
        list[static_cast<std::size_t>(token.value - 1)] = nullptr;
        return S_OK;
    }
    template <class... Args>
    void fire(Args... args) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (Handler* handler = list[i]) handler->lpVtbl->Invoke(handler, args...);
        }
    }
};

}  // namespace standin
