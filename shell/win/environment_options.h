#pragma once
// The options the web view's environment is created with. The SDK's own implementation needs WRL,
// which mingw-w64 lacks: this is ours, with the parts the client sets (custom schemes).

#include <string>
#include <vector>

#include "com.h"

namespace shell::win {

// One custom scheme as the runtime is told about it.
class CustomScheme final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
  public:
    // `allowed_origins`: the origins whose documents may reach the scheme ("*" for any).
    CustomScheme(std::wstring name, bool secure, bool has_authority,
                 std::vector<std::wstring> allowed_origins);

    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override;
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override;
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override;

  private:
    std::wstring name_;
    bool secure_;
    bool has_authority_;
    std::vector<std::wstring> allowed_origins_;
};

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
  public:
    // `target_version`: the runtime version the SDK was built for.
    explicit EnvironmentOptions(std::wstring target_version);
    void add_scheme(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme);

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemes) override;
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count, ICoreWebView2CustomSchemeRegistration** schemes) override;

  private:
    std::wstring arguments_;
    std::wstring language_;
    std::wstring target_version_;
    bool single_sign_on_ = false;
    std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

// A copy of `text` in memory the caller frees with CoTaskMemFree, as COM getters answer.
Result<> co_string(const std::wstring& text, LPWSTR* out);

}  // namespace shell::win
