// The client's words for what the platform reports in neutral terms.
#include <cstdio>
#include <string>

#include "client.h"

namespace ostrelia {

namespace {

// Chooses the sentence the player reads from the kind of a failure and fills in the name, folder
// or code it carries. Two helpers give the shared shapes: one puts a common opening before the
// reason the web engine stopped, the other adds a code in brackets. The description and location
// fields are used differently from case to case, so a new kind must be matched with what its
// failure puts in them.
constexpr std::string_view ENGINE_STOPPED = "le moteur web s'est arrêté: ";

std::string engine_stopped(std::string_view why) {
    return std::string(ENGINE_STOPPED) + std::string(why);
}

// The engine's answer as Windows writes its codes, in brackets after what failed.
std::string with_code(std::string_view what, std::uint32_t code) {
    // A 32-bit code needs at most eight hex digits, so "0x", the digits and the terminator take 11
    // of the 16 bytes. Shorter codes are padded: 5 gives "(0x00000005)".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return std::string(what) + " (" + text + ")";
}

}  // namespace

std::string word_failure(const shell::Failure& failure) {
    using Kind = shell::FailureKind;
    // Stands before the switch so that a text already in the player's words stays unchanged
    // whatever its kind, even if it comes through here again.
    if (failure.worded) return failure.description;
    switch (failure.kind) {
        case Kind::Failed:
            return failure.description;
        case Kind::NoDisplay:
            return "GTK ne peut pas s'initialiser: aucun affichage utilisable (DISPLAY)";
        case Kind::ExecutableFolderUnknown:
            return "le dossier de l'exécutable est inconnu";
        case Kind::EngineModuleMissing:
            // The second place is named only when the failure gives one; otherwise the sentence
            // ends at the executable.
            return "le module " + failure.description + " manque à côté de l'exécutable" +
                   (failure.where.empty() ? std::string() : " et dans " + failure.where);
        case Kind::ComUnavailable:
            return "COM ne peut pas s'initialiser sur le fil principal";
        case Kind::DataFolderUnknown:
            return "le dossier " + failure.where + " est inconnu";
        case Kind::EngineLoaderNotLoaded:
            // The description serves as the file name here, and the code is written in decimal,
            // unlike the hexadecimal of with_code: 126 reads "erreur 126".
            return "le fichier " + failure.description +
                   " manque à côté de l'exécutable ou ne peut pas être chargé (" + failure.where +
                   ", erreur " + std::to_string(failure.code) + ") ; réinstallez le client";
        case Kind::EngineLoaderInvalid:
            return "le fichier " + failure.where +
                   " n'est pas le chargeur WebView2 attendu ; réinstallez le client";
        case Kind::EngineRuntimeMissing:
            return with_code(
                "le runtime Microsoft Edge WebView2 n'est pas installé sur cet ordinateur ; "
                "installez « Microsoft Edge WebView2 Runtime » puis relancez le client",
                failure.code);
        case Kind::EngineRuntimeFailed:
            return with_code("le runtime Microsoft Edge WebView2 ne démarre pas", failure.code);
        case Kind::EventLoopEndedEarly:
            return "la boucle d'événements s'est arrêtée avant le runtime WebView2";
        case Kind::ViewNotCreated:
            return with_code("le runtime WebView2 n'a pas pu créer la vue web", failure.code);
        case Kind::ViewNotGiven:
            return with_code("le runtime WebView2 n'a pas donné sa vue web", failure.code);
        case Kind::ViewNotPrepared:
            return with_code("la vue web ne peut pas être préparée", failure.code);
        case Kind::FirstPageRefused:
            return with_code("la vue web ne peut pas ouvrir l'adresse du jeu", failure.code);
        case Kind::WebProcessCrashed:
            return engine_stopped("le processus web a planté");
        case Kind::WebProcessOutOfMemory:
            return engine_stopped("le processus web a dépassé sa limite de mémoire");
        case Kind::WebProcessTerminated:
            return engine_stopped("le processus web a été arrêté");
        case Kind::WebProcessStopped:
            return engine_stopped("le processus web s'est arrêté");
        case Kind::EngineFatalError:
            // The one engine stop whose reason comes from the failure itself; the others have a
            // fixed text.
            return engine_stopped(failure.description);
        case Kind::BrowserProcessExited:
            return engine_stopped("le processus du navigateur WebView2 s'est terminé");
    }
    // Reached by a kind without a case above, whose description is then shown as it came.
    return failure.description;
}

}  // namespace ostrelia
