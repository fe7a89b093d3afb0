#pragma once
// The result of the platform's and the client's operations: a value (or nothing, for Result<>)
// or the Failure that prevented it. weburl keeps a result type of its own (weburl::Expected).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell {

// What failed, where a caller handles or words failures differently. The platform reports
// neutral descriptions; the client words them for the player.
enum class FailureKind {
    Failed,  // the description says what failed
    Worded,  // already worded for the player: reported as it stands

    // The back end cannot start.
    NoDisplay,                // no usable display
    ExecutableFolderUnknown,  // the folder the engine's modules are loaded from
    EngineModuleMissing,      // the description names the module, `where` the other folder searched
    ComUnavailable,           // the system's component model does not start on the main thread
    DataFolderUnknown,        // `where` names the system folder that holds the engine's profile
    EngineLoaderNotLoaded,    // the description names the file, `where` its path; `code`
    EngineLoaderInvalid,      // `where`: the file is not the engine's loader
    EngineRuntimeMissing,     // no engine runtime is installed; `code`
    EngineRuntimeFailed,      // the runtime does not start; `code`
    EventLoopEndedEarly,      // the loop ended before the runtime answered

    // A window's web view cannot be made (`code` the engine's answer).
    ViewNotCreated,    // the engine failed to make it
    ViewNotGiven,      // the engine made it but did not hand it over
    ViewNotPrepared,   // its settings or handlers cannot be set
    FirstPageRefused,  // it does not take the window's first address

    // The web engine failed for good after start.
    WebProcessCrashed,
    WebProcessOutOfMemory,
    WebProcessTerminated,  // ended from outside
    WebProcessStopped,     // for another reason
    EngineFatalError,      // the description is the engine's own message
    BrowserProcessExited,  // the engine's own main process
};

struct Failure {
    FailureKind kind = FailureKind::Failed;
    std::string description;
    std::string where;       // the place a failure concerns, for the kinds that name one
    std::uint32_t code = 0;  // the system's error code, for the kinds that carry one

    explicit Failure(std::string text) : description(std::move(text)) {}
    explicit Failure(FailureKind failure_kind, std::string text = {})
        : kind(failure_kind), description(std::move(text)) {}
};

template <class T = void>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// Success carries nothing: Result<> is success by default, or a Failure.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool has_value() const { return !failure_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const Failure& error() const { return *failure_; }

  private:
    std::optional<Failure> failure_;
};

}  // namespace shell
