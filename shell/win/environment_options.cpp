/*
 * Answers the WebView2 runtime's questions about how to create its environment, from plain members
 * held in two reference-counted COM objects. The client fills an options object and adds scheme
 * objects to it; the runtime then reads both through the getters. Every string or array handed out
 * is a fresh CoTaskMemAlloc copy that the caller frees, so no caller holds a pointer into a
 * member. Inside, failures travel as Result, and hresult_of turns them into the HRESULT that COM
 * expects.
 */
#include "environment_options.h"

#include <cstring>

namespace shell::win {

Result<> co_string(const std::wstring& text, LPWSTR* out) {
    if (!out) return failure_of(E_POINTER);
    // The extra unit is the terminating null: with the two-byte wchar_t of Windows, "app" takes (3
    // + 1) * 2 = 8 bytes. An empty text still yields an allocated string, never null.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return failure_of(E_OUTOFMEMORY);
    std::memcpy(*out, text.c_str(), bytes);
    return {};
}

namespace {

// Building a std::wstring from a null pointer is undefined, so a null from COM is stored as empty
// text.
std::wstring text_or_empty(LPCWSTR value) {
    return value ? std::wstring(value) : std::wstring();
}

Result<> put_bool(BOOL value, BOOL* out) {
    if (!out) return failure_of(E_POINTER);
    *out = value;
    return {};
}

}  // namespace

CustomScheme::CustomScheme(std::wstring name, bool secure, bool has_authority,
                           std::vector<std::wstring> allowed_origins)
    : name_(std::move(name)),
      secure_(secure),
      has_authority_(has_authority),
      allowed_origins_(std::move(allowed_origins)) {}

HRESULT CustomScheme::get_SchemeName(LPWSTR* name) {
    return hresult_of(co_string(name_, name));
}
HRESULT CustomScheme::get_TreatAsSecure(BOOL* value) {
    return hresult_of(put_bool(secure_, value));
}
HRESULT CustomScheme::put_TreatAsSecure(BOOL value) {
    // BOOL is an int: any nonzero value is kept as true and reads back as 1.
    secure_ = value;
    return S_OK;
}
HRESULT CustomScheme::get_HasAuthorityComponent(BOOL* value) {
    return hresult_of(put_bool(has_authority_, value));
}
HRESULT CustomScheme::put_HasAuthorityComponent(BOOL value) {
    has_authority_ = value;
    return S_OK;
}

HRESULT CustomScheme::GetAllowedOrigins(UINT32* count, LPWSTR** origins) {
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    // No origins is a success with count 0 and a null array, so the caller has nothing to free.
    if (allowed_origins_.empty()) return S_OK;
    auto* list = static_cast<LPWSTR*>(CoTaskMemAlloc(allowed_origins_.size() * sizeof(LPWSTR)));
    if (!list) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < allowed_origins_.size(); ++i) {
        if (!co_string(allowed_origins_[i], &list[i])) {
            // A copy failed at i: only entries 0 to i - 1 hold strings. They go before the array
            // that points to them, and the caller still sees 0 and null.
            for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(list[j]);
            CoTaskMemFree(list);
            return E_OUTOFMEMORY;
        }
    }
    *count = static_cast<UINT32>(allowed_origins_.size());
    *origins = list;
    return S_OK;
}

HRESULT CustomScheme::SetAllowedOrigins(UINT32 count, LPCWSTR* origins) {
    if (count && !origins) return E_POINTER;
    // The new list replaces the old one; a count of 0 empties it, even with a null array.
    allowed_origins_.clear();
    for (UINT32 i = 0; i < count; ++i) allowed_origins_.push_back(text_or_empty(origins[i]));
    return S_OK;
}

EnvironmentOptions::EnvironmentOptions(std::wstring target_version)
    : target_version_(std::move(target_version)) {}

// The scheme must hold an object, because GetCustomSchemeRegistrations calls AddRef on each entry.
void EnvironmentOptions::add_scheme(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme) {
    schemes_.push_back(std::move(scheme));
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
    return hresult_of(co_string(arguments_, value));
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
    arguments_ = text_or_empty(value);
    return S_OK;
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) {
    return hresult_of(co_string(language_, value));
}
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) {
    language_ = text_or_empty(value);
    return S_OK;
}
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
    return hresult_of(co_string(target_version_, value));
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
    target_version_ = text_or_empty(value);
    return S_OK;
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
    return hresult_of(put_bool(single_sign_on_, allow));
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
    single_sign_on_ = allow;
    return S_OK;
}

HRESULT EnvironmentOptions::GetCustomSchemeRegistrations(
    UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemes) {
    if (!count || !schemes) return E_POINTER;
    *count = 0;
    *schemes = nullptr;
    if (schemes_.empty()) return S_OK;
    auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (!list) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
        list[i] = schemes_[i].get();
        // The caller releases each pointer it receives, so each needs a reference beyond the one
        // schemes_ keeps.
        list[i]->AddRef();
    }
    *count = static_cast<UINT32>(schemes_.size());
    *schemes = list;
    return S_OK;
}

HRESULT EnvironmentOptions::SetCustomSchemeRegistrations(
    UINT32 count, ICoreWebView2CustomSchemeRegistration** schemes) {
    if (count && !schemes) return E_POINTER;
    schemes_.clear();
    for (UINT32 i = 0; i < count; ++i) {
        // The caller keeps its own references, so share takes another instead of adopting theirs.
        schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::share(schemes[i]));
    }
    return S_OK;
}

}  // namespace shell::win
