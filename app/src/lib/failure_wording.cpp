// The client's words for what the platform reports in neutral terms.
#include <string>

#include "client.h"

namespace ostrelia {

namespace {

constexpr std::string_view ENGINE_STOPPED = "le moteur web s'est arrêté: ";

std::string engine_stopped(std::string_view why) {
    return std::string(ENGINE_STOPPED) + std::string(why);
}

}  // namespace

std::string word_failure(const shell::Failure& failure) {
    using Kind = shell::FailureKind;
    switch (failure.kind) {
        case Kind::Failed:
        case Kind::Worded:
            return failure.description;
        case Kind::NoDisplay:
            return "GTK ne peut pas s'initialiser: aucun affichage utilisable (DISPLAY)";
        case Kind::ExecutableFolderUnknown:
            return "le dossier de l'exécutable est inconnu";
        case Kind::EngineModuleMissing:
            return "le module " + failure.description + " manque à côté de l'exécutable" +
                   (failure.where.empty() ? std::string() : " et dans " + failure.where);
        case Kind::WebProcessCrashed:
            return engine_stopped("le processus web a planté");
        case Kind::WebProcessOutOfMemory:
            return engine_stopped("le processus web a dépassé sa limite de mémoire");
        case Kind::WebProcessTerminated:
            return engine_stopped("le processus web a été arrêté");
        case Kind::WebProcessStopped:
            return engine_stopped("le processus web s'est arrêté");
        case Kind::EngineFatalError:
            return engine_stopped(failure.description);
    }
    return failure.description;
}

}  // namespace ostrelia
