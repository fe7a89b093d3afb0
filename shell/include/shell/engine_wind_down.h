#pragma once
// The end of a run after its windows are gone. The web engine writes what pages stored (cookies,
// local storage) from processes of its own, and finishes that write as those processes end, so a
// run ends once the engine has wound down; a hung engine does not keep the client from ending.

#include <chrono>
#include <functional>

namespace shell {

// How long a run's end waits for the engine to wind down once its windows and profile are let go.
inline constexpr std::chrono::milliseconds ENGINE_WIND_DOWN_LIMIT{5000};

using WindDownClock = std::function<std::chrono::steady_clock::time_point()>;

// Runs `step` until it answers that the engine has ended or `limit` has passed. `step` runs the
// back end's event loop for at most the time it is given (it may return sooner, e.g. when one of
// the engine's processes ends) and answers whether the engine has ended. True when it ended in
// time.
bool wind_down_engine(const std::function<bool(std::chrono::milliseconds left)>& step,
                      std::chrono::milliseconds limit = ENGINE_WIND_DOWN_LIMIT,
                      const WindDownClock& now = std::chrono::steady_clock::now);

}  // namespace shell
