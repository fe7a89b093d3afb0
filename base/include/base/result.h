#pragma once
// The one result type of weburl, the platform and the client: a value (nothing, for Result<>) or
// the Failure that prevented it. Reading the side that is not there is a checked failure: the
// process ends with a message, never reads what is not there.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

// What failed, where a caller handles or words failures differently. weburl and the platform
// report neutral descriptions; the client words them for the player.
enum class FailureKind {
    Failed,  // the description says what failed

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
    bool worded = false;     // the description is already worded for the player: shown as it stands

    explicit Failure(std::string text) : description(std::move(text)) {}
    explicit Failure(FailureKind failure_kind, std::string text = {})
        : kind(failure_kind), description(std::move(text)) {}

    // A failure whose description the player reads as it stands.
    static Failure already_worded(std::string text) {
        Failure failure(std::move(text));
        failure.worded = true;
        return failure;
    }
};

namespace detail {

// A caller read the side of a Result that is not there: a fault of the program, not of its input.
[[noreturn]] inline void wrong_side_read(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

inline constexpr const char* NO_VALUE = "Result: value() read on a failure";
inline constexpr const char* NO_FAILURE = "Result: error() read on a success";

}  // namespace detail

template <class T = void>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return *checked_value(); }
    const T& value() const& { return *checked_value(); }
    T&& value() && { return std::move(*checked_value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return checked_value(); }
    const T* operator->() const { return checked_value(); }

    const Failure& error() const {
        const Failure* failure = std::get_if<1>(&state_);
        if (!failure) detail::wrong_side_read(detail::NO_FAILURE);
        return *failure;
    }

  private:
    T* checked_value() {
        T* value = std::get_if<0>(&state_);
        if (!value) detail::wrong_side_read(detail::NO_VALUE);
        return value;
    }
    const T* checked_value() const {
        const T* value = std::get_if<0>(&state_);
        if (!value) detail::wrong_side_read(detail::NO_VALUE);
        return value;
    }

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
    const Failure& error() const {
        if (!failure_) detail::wrong_side_read(detail::NO_FAILURE);
        return *failure_;
    }

  private:
    std::optional<Failure> failure_;
};

}  // namespace base
