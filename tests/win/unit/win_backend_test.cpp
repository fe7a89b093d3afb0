// The Windows back end's own pieces that run without the runtime: text conversion, the
// environment options the runtime is given, the icon made from pixels, and how the runtime's
// reports of failed pages are taken.
#include <gtest/gtest.h>

#include "environment_options.h"
#include "network_watch.h"
#include "page_recovery.h"
#include "wide.h"
#include "window_chrome.h"
#include "window_icon.h"

namespace shell::win {
namespace {

// The sample mixes characters of one to four UTF-8 bytes, so each encoded length is converted both
// ways.
TEST(WideText, RoundTripsUtf8ThroughUtf16) {
    const std::string text = "Tolva Marvolen — Ostrelia, «é» 𝄞";
    const std::wstring wide = to_wide(text);
    // Stops the test here if the text is too short, as size() - 2 would wrap around and substr
    // would throw.
    ASSERT_GE(wide.size(), 2u);
    // U+1D11E less 0x10000 is 0xD11E: its upper ten bits, 0x34, give 0xD834 and its lower ten,
    // 0x11E, give 0xDD1E.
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

    // The schemes belong to a later interface of the same object, which has to be asked for; the
    // runtime finds them the same way.
    auto with_schemes = options.as<ICoreWebView2EnvironmentOptions4>();
    ASSERT_TRUE(with_schemes);
    auto scheme = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
        new CustomScheme(L"ostrelia", true, true, {}));
    ICoreWebView2CustomSchemeRegistration* list[] = {scheme.get()};
    ASSERT_EQ(with_schemes->SetCustomSchemeRegistrations(1, list), S_OK);
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** got = nullptr;
    ASSERT_EQ(with_schemes->GetCustomSchemeRegistrations(&count, &got), S_OK);
    // Must hold before got[0] is read below.
    ASSERT_EQ(count, 1u);
    LPWSTR name = nullptr;
    got[0]->get_SchemeName(&name);
    EXPECT_EQ(take_co_string(name), "ostrelia");
    BOOL secure = FALSE;
    got[0]->get_TreatAsSecure(&secure);
    EXPECT_TRUE(secure);
    // Starts at a value that is not the expected one, so the 0 checked below proves that the call
    // wrote it.
    UINT32 origins = 7;
    LPWSTR* origin_list = nullptr;
    got[0]->GetAllowedOrigins(&origins, &origin_list);
    EXPECT_EQ(origins, 0u);
    // By COM's rules the caller owns what it was given: a reference to each entry and, separately,
    // the array that holds them.
    got[0]->Release();
    CoTaskMemFree(got);

    // Asking for an interface the options don't have gives an empty pointer rather than an error.
    EXPECT_EQ(options.as<ICoreWebView2Environment>().get(), nullptr);
}

TEST(ComResults, AnHResultBecomesAResultAndBackAtTheBoundary) {
    EXPECT_TRUE(checked(S_OK));
    EXPECT_TRUE(checked(S_FALSE));  // a success that says "nothing to do"
    // The second argument chooses the kind the failure carries, while the HRESULT is kept beside
    // it and comes back unchanged from hresult_of.
    const auto refused = checked(E_ACCESSDENIED, FailureKind::ViewNotPrepared);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FailureKind::ViewNotPrepared);
    EXPECT_EQ(hresult_of(refused), E_ACCESSDENIED);
    EXPECT_EQ(hresult_of({}), S_OK);
    // A failure that never had an HRESULT still has to cross the COM boundary as one, so it
    // becomes the general E_FAIL.
    EXPECT_EQ(hresult_of(Failure{"no code"}), E_FAIL);
    // A completion that succeeds without its object hands over nothing.
    const auto none = given<ICoreWebView2Environment>(S_OK, nullptr);
    // S_OK with a null object counts as a failure, so callers that get a value need no null check
    // of their own.
    ASSERT_FALSE(none);
    EXPECT_EQ(hresult_of(Result<>(none.error())), E_FAIL);
    // When the call itself failed, its own code is kept and not replaced by the E_FAIL of a
    // missing object. The code is stored unsigned, hence the cast.
    EXPECT_EQ(given<ICoreWebView2Environment>(E_OUTOFMEMORY, nullptr).error().code,
              static_cast<std::uint32_t>(E_OUTOFMEMORY));
}

TEST(WindowIcon, FromPixelsOrNothing) {
    // Two by two pixels of four bytes each make exactly the 16 bytes given.
    WindowIcon icon{2, 2, std::vector<std::uint8_t>(16, 0xFF)};
    HICON made = icon_from_rgba(icon);
    EXPECT_NE(made, nullptr);
    if (made) DestroyIcon(made);
    // With 15 bytes the last pixel is incomplete. The size must be refused before the pixels are
    // read, or the conversion would run past the end of the buffer.
    icon.rgba.pop_back();
    EXPECT_EQ(icon_from_rgba(icon), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{}), nullptr);
}

// An empty kind means that no failure page is shown. A cancelled navigation belongs there because
// it is how a replaced one ends, not a fault of the network.
TEST(WebErrorStatus, OnlyFailuresOfTheConnectionShowTheFailurePage) {
    struct Case {
        COREWEBVIEW2_WEB_ERROR_STATUS status;
        std::optional<LoadFailureKind> kind;
    } const cases[] = {
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, LoadFailureKind::Insecure},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
         LoadFailureKind::Insecure},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureKind::Unreachable},
        {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureKind::Unreachable},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureKind::Unreachable},
        {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, std::nullopt},
        {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, std::nullopt},  // a server's own error page
        {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, std::nullopt},
    };
    // The status is printed with a mismatch, since the line number alone would not tell which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(failure_kind_of(c.status), c.kind) << c.status;
}

// The cause is finer than the kind in one place and vaguer in another: a refused connection and an
// unresolved name are both Unreachable above but differ here, while a reset connection has no
// cause of its own and falls under Other.
TEST(WebErrorStatus, TheCausesTheClientWordsItself) {
    struct Case {
        COREWEBVIEW2_WEB_ERROR_STATUS status;
        LoadFailureCause cause;
    } const cases[] = {
        {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureCause::NameNotResolved},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureCause::ConnectionRefused},
        {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailureCause::TimedOut},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, LoadFailureCause::CertificateUntrusted},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
         LoadFailureCause::CertificateUntrusted},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureCause::Other},
        {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailureCause::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(web_error_cause(c.status), c.cause) << c.status;
}

TEST(NetworkWatch, SomeNetworkBeyondThisComputerIsAvailable) {
    EXPECT_FALSE(network_available(NLM_CONNECTIVITY_DISCONNECTED));
    // The values are flags, one set for each IP version, and joining them gives an integer that
    // must be cast back. Being attached without traffic on both versions is no network.
    EXPECT_FALSE(network_available(static_cast<NLM_CONNECTIVITY>(NLM_CONNECTIVITY_IPV4_NOTRAFFIC |
                                                                 NLM_CONNECTIVITY_IPV6_NOTRAFFIC)));
    // The local subnet is enough; access to the internet is not required.
    EXPECT_TRUE(network_available(NLM_CONNECTIVITY_IPV4_SUBNET));
    EXPECT_TRUE(network_available(NLM_CONNECTIVITY_IPV6_INTERNET));
    // One usable IP version suffices, even when the other has no traffic.
    EXPECT_TRUE(network_available(static_cast<NLM_CONNECTIVITY>(
        NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_LOCALNETWORK)));
}

// Zero is a real length and must stay distinct from no length at all, which is why the result is
// optional.
TEST(ContentLength, APlainNumberOrNothing) {
    EXPECT_EQ(declared_length("0"), 0u);
    EXPECT_EQ(declared_length("1234"), 1234u);
    EXPECT_FALSE(declared_length(std::nullopt));
    // The whole text must be digits: spaces, a sign, a hexadecimal prefix or two joined values
    // refuse it outright instead of giving the part that could be read. The last entry is above
    // 18446744073709551615, the most that 64 bits hold.
    for (const char* bad : {"", " 0", "0 ", "-1", "0x10", "12, 12", "99999999999999999999"}) {
        EXPECT_FALSE(declared_length(bad)) << bad;
    }
}

TEST(WindowKeys, VirtualKeysNameTheKeyOfEveryLayout) {
    EXPECT_EQ(key_of(VK_F5), Key::F5);
    // Windows gives letters and digits the virtual key codes of their ASCII characters, so a
    // character literal can stand for the key.
    EXPECT_EQ(key_of('R'), Key::R);
    EXPECT_EQ(key_of(VK_OEM_PLUS), Key::Plus);
    // The numeric pad has codes of its own for plus, minus and zero, and they must lead to the
    // same keys as the main block.
    EXPECT_EQ(key_of(VK_ADD), Key::Plus);
    EXPECT_EQ(key_of(VK_SUBTRACT), Key::Minus);
    EXPECT_EQ(key_of(VK_NUMPAD0), Key::Digit0);
    EXPECT_EQ(key_of(VK_LEFT), Key::Left);
    EXPECT_EQ(key_of(VK_BROWSER_BACK), Key::BrowserBack);
    // Keys without a meaning of their own give Other; of the two digits tried here, only zero has
    // a name.
    EXPECT_EQ(key_of('1'), Key::Other);
    EXPECT_EQ(key_of(VK_F4), Key::Other);
}

// Which of the runtime's main-frame navigations the window's reports belong to, as its events
// arrive in any order.
TEST(MainNavigations, OnlyTheCurrentNavigationCounts) {
    MainNavigations n;
    n.navigation_started(1, "https://jeu.example/");
    EXPECT_TRUE(n.counts(1));
    // A new start replaces the navigation before it at once, without waiting for the end of that
    // one, so late reports about number 1 no longer count.
    n.navigation_started(2, "https://jeu.example/b");
    EXPECT_FALSE(n.counts(1));
    EXPECT_FALSE(n.failed_target(1));  // left behind
    EXPECT_FALSE(n.is_current_document("https://jeu.example/"));
    EXPECT_TRUE(n.is_current_document("https://jeu.example/b"));
    EXPECT_EQ(n.failed_target(2), "https://jeu.example/b");
    // The failure page's navigation is taken once, without the session; its own end changes
    // nothing.
    n.failure_page_requested("<!-- abc -->");
    // From the request on, even the current navigation has no failed target, so a second report of
    // the same failure cannot ask for another failure page.
    EXPECT_FALSE(n.failed_target(2));
    EXPECT_FALSE(n.is_current_document("https://jeu.example/b"));
    // Only the document that holds the identity it was given: no page-started data: or
    // about:blank passes as the failure page.
    EXPECT_FALSE(n.own_navigation("https://jeu.example/", 3));
    EXPECT_FALSE(n.own_navigation("data:text/html;base64,PA==", 3));
    EXPECT_FALSE(n.own_navigation("about:blank", 3));
    EXPECT_TRUE(n.own_navigation("data:text/html;base64,PCEtLSBhYmMgLS0+PHA+", 4));
    // The same address is refused the second time, because the first match used up the request.
    EXPECT_FALSE(n.own_navigation("data:text/html;base64,PCEtLSBhYmMgLS0+PHA+", 5));
    EXPECT_TRUE(n.counts(4));
    // If the failure page itself fails, there is no target to report, which keeps one failure page
    // from leading to another.
    EXPECT_FALSE(n.failed_target(4));
    // An ordinary navigation takes over from the failure page as from any other. Its number need
    // not follow directly on the last.
    n.navigation_started(6, "https://jeu.example/");
    EXPECT_TRUE(n.counts(6));
}

TEST(ProcessFailed, ThePagesProcessTheMainProcessAndTheOthers) {
    // For the page's process the reason matters: running out of memory has its own failure kind,
    // while the unexpected exit at the end of this test gives the general WebProcessStopped.
    const auto page = process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                    COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY);
    EXPECT_EQ(page.process, EngineProcess::Page);
    EXPECT_EQ(page.reason, FailureKind::WebProcessOutOfMemory);
    EXPECT_EQ(process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED)
                  .process,
              EngineProcess::Main);
    // A frame's process is a render process too, but must not be taken for the page's own.
    const auto frame = process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                                     COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    EXPECT_EQ(frame.process, EngineProcess::Other);
    EXPECT_EQ(process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED)
                  .reason,
              FailureKind::WebProcessStopped);
}

}  // namespace
}  // namespace shell::win
