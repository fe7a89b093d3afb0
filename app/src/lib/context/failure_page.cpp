// The page that stands in for a game page that failed: the game's look, in French, with a way
// back. "Réessayer" is a plain link to the game URL and the automatic retry a refresh, so both
// load the game through the window's ordinary navigation, with scripts or without; the page's
// one script, allowed by its hash alone, only focuses the button and counts the seconds down.
#include <string>
#include <string_view>

#include "client_context.h"

namespace ostrelia {

namespace {

// Turns a load failure into a complete HTML document. The outer function prepares the emblem and
// the version once and returns a function to call for each failure; that one picks the wording by
// kind, adds a cause where one is known and joins the pieces in document order. The address, the
// engine's detail and the version are escaped on the way in, whereas the emblem, style, script and
// French sentences go in exactly as they are.
struct Wording {
    std::string_view headline;
    std::string_view explanation;
};

// The views returned point at string literals, which last as long as the program, so a Wording can
// be copied and kept freely.
Wording wording_for(shell::LoadFailureKind kind) {
    switch (kind) {
        case shell::LoadFailureKind::Unreachable:
            return {"Le serveur de Tolva Marvolen ne répond pas.",
                    "Vérifiez votre connexion à Internet. Le jeu s'ouvrira dès que le serveur "
                    "répondra."};
        case shell::LoadFailureKind::Insecure:
            return {"La connexion au serveur de Tolva Marvolen n'est pas sécurisée.",
                    "Le serveur n'a pas présenté de certificat de confiance : le client ne s'y "
                    "connecte pas, pour protéger votre compte. Vérifiez la date de votre "
                    "ordinateur et le réseau utilisé."};
        case shell::LoadFailureKind::ServerError:
            return {"Le serveur de Tolva Marvolen rencontre un problème.",
                    "Il n'a renvoyé aucune page. Le jeu s'ouvrira dès qu'il sera rétabli."};
        case shell::LoadFailureKind::Crashed:
            return {"L'affichage du jeu s'est arrêté de façon inattendue.",
                    "Le client reste ouvert : réessayez pour reprendre la partie."};
        case shell::LoadFailureKind::Replaced:
            return {"La page du jeu a quitté la fenêtre plusieurs fois de suite.",
                    "Le client ne la recharge plus de lui-même, pour ménager le serveur. "
                    "Réessayez quand vous le souhaitez."};
    }
    // Reached by a kind without a case above; the page then has a general headline and an empty
    // explanation paragraph.
    return {"Tolva Marvolen ne peut pas s'afficher.", ""};
}

// The failure in the player's words, where the engine's reason is one the client knows.
std::string cause_line(const shell::LoadFailure& failure) {
    using Cause = shell::LoadFailureCause;
    switch (failure.cause) {
        case Cause::NameNotResolved:
            return "Le nom du serveur est introuvable.";
        case Cause::ConnectionRefused:
            return "Le serveur a refusé la connexion.";
        case Cause::TimedOut:
            return "Le serveur n'a pas répondu à temps.";
        case Cause::CertificateUntrusted:
            return "Le certificat du serveur n'est pas reconnu comme fiable.";
        case Cause::ServerError:
            // The one cause that shows a number: a status of 503 reads "Le serveur a répondu par
            // l'erreur 503, sans page."
            return "Le serveur a répondu par l'erreur " + std::to_string(failure.status) +
                   ", sans page.";
        case Cause::Other:
            break;
    }
    // An empty text makes the page leave the cause paragraph out.
    return {};
}

// Text and attribute values: nothing the engine or an address carries is markup here.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte keeps UTF-8 intact, since the bytes of a multi-byte character are all
    // 0x80 or above and cannot equal one of the five replaced characters. Each input byte is
    // looked at once, so the ampersand of an inserted entity is not escaped again; calling this
    // twice on the same text would do that.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The whole detail on one short line; a page never gets a wall of engine text.
std::string detail_line(std::string_view detail) {
    constexpr std::size_t LONGEST = 160;
    std::string line;
    // Each of these characters becomes one space, so the length does not change and a CR LF pair
    // leaves two spaces.
    for (char c : detail) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (line.size() > LONGEST) {
        // The limit counts bytes, so byte 160 may lie inside a UTF-8 character. Continuation bytes
        // have the form 10xxxxxx, and the loop steps back over them until the cut stands at the
        // start of a character. With a two-byte character at 159 and 160, the cut moves to 159 and
        // the whole character is dropped. Text of exactly 160 bytes is left alone.
        std::size_t cut = LONGEST;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut) + "…";
    }
    return line;
}

// Focuses "Réessayer" (Enter then starts it) and counts down the seconds the refresh waits.
constexpr std::string_view SCRIPT =
    "(function(){var r=document.getElementById('retry');if(r)r.focus();"
    "var c=document.getElementById('countdown');if(!c)return;"
    "var end=Date.now()+1000*Number(c.textContent);var t=setInterval(function(){"
    "var s=Math.max(0,Math.ceil((end-Date.now())/1000));c.textContent=String(s);"
    "if(!s)clearInterval(t);},250);})();";
// SHA-256 of SCRIPT, Base64 (the unit test checks it).
constexpr std::string_view SCRIPT_HASH = "sha256-PoKUnatyBvSIag7tUZtn0/lUS89CFjTffI/Yyroruyo=";

// Allowed by the page's style-src 'unsafe-inline', so unlike SCRIPT it can be edited without
// renewing a hash. It names fonts by family and loads none, as default-src 'none' would block
// them.
constexpr std::string_view STYLE =
    R"(:root{color-scheme:dark;font-family:Inter,ui-sans-serif,system-ui,-apple-system,BlinkMacSystemFont,"Segoe UI",sans-serif}
*{box-sizing:border-box}
html,body{margin:0}
body{min-height:100vh;display:grid;place-items:center;overflow:hidden;color:#fff;background:#031d37}
body::before{content:"";position:fixed;inset:-25%;background:radial-gradient(circle at 23% 28%,rgba(0,85,164,.72),transparent 32%),radial-gradient(circle at 78% 70%,rgba(239,65,53,.52),transparent 29%),linear-gradient(145deg,#02182e,#063a68 55%,#041b32)}
main{position:relative;z-index:1;width:min(460px,calc(100vw - 40px));padding:38px 32px;text-align:center;border:1px solid rgba(255,255,255,.18);border-radius:28px;background:rgba(2,22,42,.63);box-shadow:0 28px 80px rgba(0,0,0,.34)}
.emblem{display:block;width:88px;height:88px;margin:0 auto 20px;border-radius:24px;box-shadow:0 18px 45px rgba(0,0,0,.3);transform:rotate(-3deg)}
.eyebrow{margin:0 0 9px;color:#9ec9f5;font-size:11px;font-weight:800;letter-spacing:.18em;text-transform:uppercase}
h1{margin:0 0 22px;font-family:Georgia,"Times New Roman",serif;font-size:clamp(30px,7vw,42px);font-weight:600;letter-spacing:-.035em}
.headline{margin:0 0 10px;color:#dbeafe;font-size:15px;font-weight:700;line-height:1.4;text-wrap:balance}
.headline::before{content:"!";display:inline-grid;place-items:center;width:20px;height:20px;margin-right:9px;border-radius:50%;background:#ef4135;color:#fff;font-weight:900;vertical-align:-4px}
.explanation{margin:0 0 6px;color:rgba(255,255,255,.72);font-size:13px;line-height:1.5;text-wrap:balance}
.next{margin:8px 0 0;color:rgba(255,255,255,.55);font-size:12px}
a.retry{display:block;margin-top:18px;padding:13px 18px;border:1px solid rgba(255,255,255,.22);border-radius:13px;color:#fff;background:rgba(255,255,255,.1);font-weight:750;text-decoration:none}
a.retry:hover,a.retry:focus{background:rgba(255,255,255,.17)}
a.retry:focus{outline:2px solid #9ec9f5;outline-offset:3px}
.detail{margin:18px 0 0;color:rgba(255,255,255,.62);font-size:12px;text-wrap:balance}
.engine{margin:4px 0 0;color:rgba(255,255,255,.36);font-size:10px;overflow-wrap:anywhere;text-wrap:balance}
.version{position:fixed;z-index:1;right:16px;bottom:13px;color:rgba(255,255,255,.36);font-size:10px;letter-spacing:.08em}
)";

// The emblem as markup of the page itself: the page loads nothing, not even an image.
std::string inline_emblem(std::string_view svg) {
    // Whatever precedes the opening tag, such as an XML declaration, is dropped because it has no
    // place inside an HTML body.
    const auto start = svg.find("<svg");
    if (start == std::string_view::npos) return {};
    // Skips the four characters just matched, so the emblem's own attributes follow the two added
    // here. HTML keeps the first of two attributes with the same name, so the added class, which
    // STYLE sizes, wins over one in the file.
    return "<svg class=\"emblem\" aria-hidden=\"true\"" + std::string(svg.substr(start + 4));
}

}  // namespace

shell::FailurePage failure_page(std::string_view emblem_svg, std::string_view version) {
    std::string emblem = inline_emblem(emblem_svg);
    // The function owns copies of both texts because it is called later, when the views may no
    // longer be valid; window_look, for one, passes an emblem held in a temporary string.
    return [emblem = std::move(emblem),
            version = std::string(version)](const shell::LoadFailure& failure) {
        const Wording words = wording_for(failure.kind);
        // Escaped once for both places that use it, the refresh and the link. Each is an attribute
        // in double quotes, which a raw quote in the address would end early.
        const std::string url = escaped(failure.retry_url);
        std::string page =
            "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src '" +
            std::string(SCRIPT_HASH) +
            "'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        // A delay of 5 gives the content "5;url=" followed by the address. Without a delay neither
        // this nor the countdown below is written, and the link is the way back.
        if (failure.retry_in_seconds) {
            page += "<meta http-equiv=\"refresh\" content=\"" +
                    std::to_string(*failure.retry_in_seconds) + ";url=" + url + "\">\n";
        }
        page += "<title>Tolva Marvolen : Ostrelia</title>\n<style>";
        page += STYLE;
        page += "</style></head>\n<body><main id=\"panel\" class=\"error\">\n";
        page += emblem;
        page +=
            "<p class=\"eyebrow\">Simulation politique multijoueur</p>\n<h1>Tolva Marvolen</h1>\n";
        // Announced as soon as the page is shown: what happened and what the player may do.
        page += "<div role=\"alert\">\n<h2 class=\"headline\" id=\"message\">" +
                std::string(words.headline) + "</h2>\n";
        page += "<p class=\"explanation\">" + std::string(words.explanation) + "</p>\n</div>\n";
        if (failure.retry_in_seconds) {
            // The span holds the bare number because SCRIPT reads its text as the starting value.
            // It is the same value the refresh uses, so the display and the reload run out
            // together.
            page += "<p class=\"next\">Nouvel essai automatique dans <span id=\"countdown\">" +
                    std::to_string(*failure.retry_in_seconds) + "</span> s.</p>\n";
        }
        page += "<a class=\"retry\" id=\"retry\" href=\"" + url + "\" autofocus>Réessayer</a>\n";
        if (const std::string cause = cause_line(failure); !cause.empty()) {
            page += "<p class=\"detail\">" + cause + "</p>\n";
        }
        // The detail is shortened before it is escaped; the other way round, the cut could split
        // an entity and the added characters would count towards the limit.
        if (!failure.detail.empty()) {
            page +=
                "<p class=\"engine\">Détail technique : " + escaped(detail_line(failure.detail)) +
                "</p>\n";
        }
        page += "</main>\n<span class=\"version\">CLIENT " + escaped(version) + "</span>\n<script>";
        // The text between the script tags must be SCRIPT byte for byte, since the policy accepts
        // it by hash; even a line break added here would stop it from running.
        page += SCRIPT;
        page += "</script>\n</body></html>\n";
        return page;
    };
}

}  // namespace ostrelia
