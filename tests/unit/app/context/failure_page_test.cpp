#include <gtest/gtest.h>

#include "client_context.h"

namespace ostrelia {
namespace {

using shell::LoadFailure;
using shell::LoadFailureKind;

constexpr char URL[] = "https://ostrelia.tolva.fr/launcher.php?client=native";

std::string page_for(LoadFailure failure) {
    return failure_page("<svg viewBox=\"0 0 1 1\"><rect/></svg>", "0.2.1")(failure);
}

TEST(FailurePage, EachFailureNamesTheGameInFrenchWithAWayBack) {
    const std::pair<LoadFailureKind, const char*> cases[] = {
        {LoadFailureKind::Unreachable, "Le serveur de Tolva Marvolen ne répond pas."},
        {LoadFailureKind::Insecure,
         "La connexion au serveur de Tolva Marvolen n'est pas sécurisée."},
        {LoadFailureKind::ServerError, "Le serveur de Tolva Marvolen rencontre un problème."},
        {LoadFailureKind::Crashed, "L'affichage du jeu s'est arrêté de façon inattendue."},
    };
    for (const auto& [kind, headline] : cases) {
        const std::string page = page_for({kind, "", URL, 4});
        EXPECT_NE(page.find(headline), std::string::npos) << page;
        EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
        EXPECT_NE(page.find("<h1>Tolva Marvolen</h1>"), std::string::npos);
        EXPECT_NE(page.find("<svg class=\"emblem\" aria-hidden=\"true\" viewBox"),
                  std::string::npos);
        EXPECT_NE(page.find("<a class=\"retry\" id=\"retry\" href=\"https://ostrelia.tolva.fr/"
                            "launcher.php?client=native\">Réessayer</a>"),
                  std::string::npos);
        EXPECT_NE(page.find("CLIENT 0.2.1"), std::string::npos);
        // Our own content only: no script, nothing loaded, nowhere to go but the game.
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
                  std::string::npos);
    }
}

TEST(FailurePage, TheAutomaticRetryIsARefreshToTheGameOnlyWhenScheduled) {
    const std::string scheduled = page_for({LoadFailureKind::Unreachable, "", URL, 8});
    EXPECT_NE(
        scheduled.find("<meta http-equiv=\"refresh\" content=\"8;url=" + std::string(URL) + "\">"),
        std::string::npos);
    EXPECT_NE(scheduled.find("Nouvel essai automatique dans 8 s."), std::string::npos);
    const std::string on_request = page_for({LoadFailureKind::Crashed, "", URL, std::nullopt});
    EXPECT_EQ(on_request.find("refresh"), std::string::npos);
    EXPECT_EQ(on_request.find("Nouvel essai"), std::string::npos);
}

TEST(FailurePage, EngineTextAndAddressesAreNeverMarkup) {
    const std::string page =
        page_for({LoadFailureKind::Unreachable, "<b onclick=x>\"Could\" not & 'so'</b>",
                  "https://a.example/?q=\"><script>", 2});
    EXPECT_EQ(page.find("<b onclick"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("Détail technique : &lt;b onclick=x&gt;&quot;Could&quot; not &amp; "
                        "&#39;so&#39;&lt;/b&gt;"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"https://a.example/?q=&quot;&gt;&lt;script&gt;\""),
              std::string::npos);
}

TEST(FailurePage, TheDetailIsOneShortLine) {
    std::string detail = "line one\nline two\t";
    for (int i = 0; i < 100; ++i) detail += "é";  // cut on a character boundary
    const std::string page = page_for({LoadFailureKind::Unreachable, detail, URL, 2});
    const auto start = page.find("Détail technique : ");
    ASSERT_NE(start, std::string::npos);
    const std::string line = page.substr(start, page.find("</p>", start) - start);
    EXPECT_NE(line.find("line one line two "), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 5), "é…");
}

TEST(FailurePage, TheClientsLookCarriesTheEmblemAndTheDarkBlue) {
    const auto context = build_client_context();
    ASSERT_TRUE(context);
    const auto& look = context->default_window_look;
    ASSERT_TRUE(look.background);
    EXPECT_EQ(look.background->red, 0x03);
    EXPECT_EQ(look.background->green, 0x1d);
    EXPECT_EQ(look.background->blue, 0x37);
    ASSERT_TRUE(look.failure_page);
    const std::string page = look.failure_page({LoadFailureKind::Unreachable, "", URL, 2});
    EXPECT_NE(page.find("<svg class=\"emblem\""), std::string::npos);
    EXPECT_NE(page.find("<title id=\"title\">Tolva Marvolen : Ostrelia</title>"),
              std::string::npos);
}

}  // namespace
}  // namespace ostrelia
