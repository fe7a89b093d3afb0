/*
 * Renders the page shown when the game cannot be loaded and searches the resulting HTML for exact
 * fragments. Each test describes a failure by its kind, the engine's text, the address and an
 * optional retry delay, and passes it to the function that failure_page returns. The checks cover
 * the French wording, the way back to the game, the page's own policy, the escaping of foreign
 * text and the timed retry. The last test takes the same function from the built client context,
 * to show that it is wired in there.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>

#include "client_context.h"

namespace ostrelia {
namespace {

using shell::LoadFailure;
using shell::LoadFailureKind;

// Holds no character that needs escaping in HTML, so the same text can be searched for in the
// page.
constexpr char URL[] = "https://ostrelia.tolva.fr/launcher.php?client=native";

// failure_page works in two steps: the emblem and the version come first and give a function,
// which then turns a single failure into a page. The tiny drawing is enough to see what happens to
// the emblem's root tag.
std::string page_for(LoadFailure failure) {
    return failure_page("<svg viewBox=\"0 0 1 1\"><rect/></svg>", "0.2.1")(failure);
}

TEST(FailurePage, EachFailureNamesTheGameInFrenchWithAWayBack) {
    // Replaced is a further kind with a test of its own, because it is shown without a timed
    // retry.
    const std::pair<LoadFailureKind, const char*> cases[] = {
        {LoadFailureKind::Unreachable, "Le serveur de Tolva Marvolen ne répond pas."},
        {LoadFailureKind::Insecure,
         "La connexion au serveur de Tolva Marvolen n'est pas sécurisée."},
        {LoadFailureKind::ServerError, "Le serveur de Tolva Marvolen rencontre un problème."},
        {LoadFailureKind::Crashed, "L'affichage du jeu s'est arrêté de façon inattendue."},
    };
    for (const auto& [kind, headline] : cases) {
        // The 4 is the retry delay in seconds. Cause and status are left at their defaults, so the
        // headline is tested without a French detail.
        const std::string page = page_for({kind, "", URL, 4});
        EXPECT_NE(page.find(headline), std::string::npos) << page;
        EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
        EXPECT_NE(page.find("<h1>Tolva Marvolen</h1>"), std::string::npos);
        // The emblem given above has neither class nor aria-hidden, so the page must have added
        // both to the root tag, ahead of viewBox.
        EXPECT_NE(page.find("<svg class=\"emblem\" aria-hidden=\"true\" viewBox"),
                  std::string::npos);
        EXPECT_NE(page.find("<a class=\"retry\" id=\"retry\" href=\"https://ostrelia.tolva.fr/"
                            "launcher.php?client=native\" autofocus>Réessayer</a>"),
                  std::string::npos);
        EXPECT_NE(page.find("CLIENT 0.2.1"), std::string::npos);
        // Read out by a screen reader as it shows: the headline is a heading inside the alert.
        EXPECT_NE(page.find("<div role=\"alert\">\n<h2 class=\"headline\" id=\"message\">" +
                            std::string(headline) + "</h2>"),
                  std::string::npos);
        // Our own content only: nothing loaded, nowhere to go but the game, one script.
        EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'; "
                            "script-src 'sha256-"),
                  std::string::npos);
    }
}

// Hashes the text as the policy needs it. The 32-byte digest gives 44 characters, well within the
// 64-byte buffer, and EVP_EncodeBlock ends them with a zero, so the result can be read as a C
// string.
std::string base64_sha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return reinterpret_cast<const char*>(encoded);
}

// The policy allows the page's one script by its hash, and nothing else: no other inline script,
// no handler attribute, no nonce, no source to load from.
TEST(FailurePage, ItsOnlyScriptIsTheOneItsPolicyNamesByHash) {
    // Runs with and without a timed retry, because the countdown changes the page and the hash
    // must match its script in both forms.
    for (const auto& retry : {std::optional<int>(8), std::optional<int>()}) {
        const std::string page = page_for({LoadFailureKind::Unreachable, "x", URL, retry});
        // The pattern accepts no "<" inside the script, so a script containing one would not be
        // found and the count would fail.
        const std::regex script("<script>([^<]*)</script>");
        const auto scripts = std::distance(std::sregex_iterator(page.begin(), page.end(), script),
                                           std::sregex_iterator());
        EXPECT_EQ(scripts, 1);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(page, found, script));
        // Hashes the text between the tags exactly as it stands in the page, since a browser does
        // the same before it lets the script run.
        EXPECT_NE(page.find("script-src 'sha256-" + base64_sha256(found[1].str()) + "'\""),
                  std::string::npos);
        EXPECT_EQ(page.find("nonce"), std::string::npos);
        // Looks for an event handler attribute, which is white space, "on", letters and an equals
        // sign; a hash in the policy would not cover it.
        EXPECT_FALSE(std::regex_search(page, std::regex("\\son[a-z]+\\s*=")));
        EXPECT_EQ(page.find("<script src"), std::string::npos);
    }
}

TEST(FailurePage, TheAutomaticRetryIsARefreshToTheGameOnlyWhenScheduled) {
    // With a delay of 8 the number shows up twice: in the refresh tag, which works without any
    // script, and in the visible sentence.
    const std::string scheduled = page_for({LoadFailureKind::Unreachable, "", URL, 8});
    EXPECT_NE(
        scheduled.find("<meta http-equiv=\"refresh\" content=\"8;url=" + std::string(URL) + "\">"),
        std::string::npos);
    // The script counts down the number; without it the page still says when the retry comes.
    EXPECT_NE(scheduled.find("Nouvel essai automatique dans <span id=\"countdown\">8</span> s."),
              std::string::npos);
    // With no delay both the refresh tag and its sentence must go, or the page would promise a
    // retry that never comes.
    const std::string on_request = page_for({LoadFailureKind::Crashed, "", URL, std::nullopt});
    EXPECT_EQ(on_request.find("refresh"), std::string::npos);
    EXPECT_EQ(on_request.find("Nouvel essai"), std::string::npos);
}

TEST(FailurePage, EngineTextAndAddressesAreNeverMarkup) {
    const std::string page =
        page_for({LoadFailureKind::Unreachable, "<b onclick=x>\"Could\" not & 'so'</b>",
                  "https://a.example/?q=\"><script>", 2});
    // The search is for the raw tag; the escaped form, which starts with &lt;, may and must
    // appear.
    EXPECT_EQ(page.find("<b onclick"), std::string::npos);
    // Unescaped, the address would end its attribute early and leave this tag followed by the
    // attribute's closing quote.
    EXPECT_EQ(page.find("<script>\""), std::string::npos);
    EXPECT_NE(page.find("Détail technique : &lt;b onclick=x&gt;&quot;Could&quot; not &amp; "
                        "&#39;so&#39;&lt;/b&gt;"),
              std::string::npos);
    // A quote in the address becomes &quot; so that the link's attribute stays whole.
    EXPECT_NE(page.find("href=\"https://a.example/?q=&quot;&gt;&lt;script&gt;\""),
              std::string::npos);
}

TEST(FailurePage, WhatTheClientKnowsInFrenchAndTheEnginesTextSmallerBelow) {
    using shell::LoadFailureCause;
    struct Case {
        LoadFailureKind kind;
        LoadFailureCause cause;
        // Used only by the server error case, where 502 becomes part of the sentence; the others
        // pass 0.
        int status;
        const char* french;
    } const cases[] = {
        {LoadFailureKind::Unreachable, LoadFailureCause::NameNotResolved, 0,
         "Le nom du serveur est introuvable."},
        {LoadFailureKind::Unreachable, LoadFailureCause::ConnectionRefused, 0,
         "Le serveur a refusé la connexion."},
        {LoadFailureKind::Unreachable, LoadFailureCause::TimedOut, 0,
         "Le serveur n'a pas répondu à temps."},
        {LoadFailureKind::Insecure, LoadFailureCause::CertificateUntrusted, 0,
         "Le certificat du serveur n'est pas reconnu comme fiable."},
        {LoadFailureKind::ServerError, LoadFailureCause::ServerError, 502,
         "Le serveur a répondu par l'erreur 502, sans page."},
    };
    for (const auto& c : cases) {
        const std::string page = page_for({c.kind, "engine words", URL, 2, c.cause, c.status});
        // One search covers both paragraphs, which also fixes their order: the client's
        // explanation first, the engine's words directly after it.
        EXPECT_NE(page.find("<p class=\"detail\">" + std::string(c.french) +
                            "</p>\n<p class=\"engine\">Détail technique : engine words</p>"),
                  std::string::npos)
            << page;
    }
    // Unknown to the client: the engine's text alone.
    const std::string other = page_for({LoadFailureKind::Unreachable, "engine words", URL, 2});
    EXPECT_EQ(other.find("class=\"detail\""), std::string::npos);
    EXPECT_NE(other.find("<p class=\"engine\">Détail technique : engine words</p>"),
              std::string::npos);
}

TEST(FailurePage, APageThatKeepsLeavingTheWindowIsRetriedOnRequestOnly) {
    // No delay is passed, so the page must offer the link alone and no refresh.
    const std::string page = page_for({LoadFailureKind::Replaced, "", URL, std::nullopt});
    EXPECT_NE(page.find("La page du jeu a quitté la fenêtre plusieurs fois de suite."),
              std::string::npos);
    EXPECT_EQ(page.find("refresh"), std::string::npos);
    EXPECT_NE(page.find("Réessayer</a>"), std::string::npos);
}

TEST(FailurePage, TheDetailIsOneShortLine) {
    // The line break and the tab must each become a space. The 200 bytes of two-byte letters that
    // follow make the text long enough to be cut.
    std::string detail = "line one\nline two\t";
    for (int i = 0; i < 100; ++i) detail += "é";  // cut on a character boundary
    const std::string page = page_for({LoadFailureKind::Unreachable, detail, URL, 2});
    const auto start = page.find("Détail technique : ");
    ASSERT_NE(start, std::string::npos);
    // Takes the text from its label up to the end of the paragraph, so the checks below see this
    // line alone.
    const std::string line = page.substr(start, page.find("</p>", start) - start);
    EXPECT_NE(line.find("line one line two "), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The last 5 bytes are the 2 of the letter and the 3 of the ellipsis. A cut in the middle of a
    // letter would leave a stray byte there.
    EXPECT_EQ(line.substr(line.size() - 5), "é…");
}

TEST(FailurePage, TheClientsLookCarriesTheEmblemAndTheDarkBlue) {
    const auto context = build_client_context();
    ASSERT_TRUE(context);
    const auto& look = context->default_window_look;
    // Has to come before the colour is read, because the background is optional.
    ASSERT_TRUE(look.background);
    EXPECT_EQ(look.background->red, 0x03);
    EXPECT_EQ(look.background->green, 0x1d);
    EXPECT_EQ(look.background->blue, 0x37);
    // The look may lack a page function, so its presence is checked before the call.
    ASSERT_TRUE(look.failure_page);
    const std::string page = look.failure_page({LoadFailureKind::Unreachable, "", URL, 2});
    EXPECT_NE(page.find("<svg class=\"emblem\""), std::string::npos);
    EXPECT_NE(page.find("<title id=\"title\">Tolva Marvolen : Ostrelia</title>"),
              std::string::npos);
}

}  // namespace
}  // namespace ostrelia
