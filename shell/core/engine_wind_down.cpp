/*
 * Repeats a caller's step until it reports success or the time limit runs out.
 */
#include "shell/engine_wind_down.h"

namespace shell {

bool wind_down_engine(const std::function<bool(std::chrono::milliseconds left)>& step,
                      std::chrono::milliseconds limit, const WindDownClock& now) {
    const auto deadline = now() + limit;
    for (;;) {
        // Rounded up, so 0.4 ms left counts as 1, not zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
        if (left <= std::chrono::milliseconds::zero()) return false;
        if (step(left)) return true;
    }
}

}  // namespace shell
