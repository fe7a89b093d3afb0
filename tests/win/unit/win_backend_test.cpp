// The Windows back end's own pieces that run without the runtime: text conversion, the
// environment options the runtime is given, the icon made from pixels.
#include <gtest/gtest.h>

#include "environment_options.h"
#include "wide.h"
#include "window_icon.h"

namespace shell::win {
namespace {

TEST(WideText, RoundTripsUtf8ThroughUtf16) {
    const std::string text = "Tolva Marvolen — Ostrelia, «é» 𝄞";
    const std::wstring wide = to_wide(text);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_EQ(wide.substr(wide.size() - 2), L"\xD834\xDD1E");  // 𝄞 as a surrogate pair
    EXPECT_EQ(to_utf8(wide), text);
    EXPECT_EQ(to_wide(""), L"");
    // A lone surrogate cannot be UTF-8: it becomes the replacement character, never a crash.
    EXPECT_EQ(to_utf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(EnvironmentOptions, CarryTheTargetVersionAndTheSchemes) {
    auto options =
        ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(L"144.0.1.2"));
    LPWSTR text = nullptr;
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
    EXPECT_EQ(take_co_string(text), "144.0.1.2");

    auto with_schemes = options.as<ICoreWebView2EnvironmentOptions4>();
    ASSERT_TRUE(with_schemes);
    auto scheme = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
        new CustomScheme(L"ostrelia", true, true, {}));
    ICoreWebView2CustomSchemeRegistration* list[] = {scheme.get()};
    ASSERT_EQ(with_schemes->SetCustomSchemeRegistrations(1, list), S_OK);
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** got = nullptr;
    ASSERT_EQ(with_schemes->GetCustomSchemeRegistrations(&count, &got), S_OK);
    ASSERT_EQ(count, 1u);
    LPWSTR name = nullptr;
    got[0]->get_SchemeName(&name);
    EXPECT_EQ(take_co_string(name), "ostrelia");
    BOOL secure = FALSE;
    got[0]->get_TreatAsSecure(&secure);
    EXPECT_TRUE(secure);
    UINT32 origins = 7;
    LPWSTR* origin_list = nullptr;
    got[0]->GetAllowedOrigins(&origins, &origin_list);
    EXPECT_EQ(origins, 0u);
    got[0]->Release();
    CoTaskMemFree(got);

    EXPECT_EQ(options.as<ICoreWebView2Environment>().get(), nullptr);
}

TEST(WindowIcon, FromPixelsOrNothing) {
    WindowIcon icon{2, 2, std::vector<std::uint8_t>(16, 0xFF)};
    HICON made = icon_from_rgba(icon);
    EXPECT_NE(made, nullptr);
    if (made) DestroyIcon(made);
    icon.rgba.pop_back();
    EXPECT_EQ(icon_from_rgba(icon), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{}), nullptr);
}

}  // namespace
}  // namespace shell::win
