#pragma once
// Round trips from the arrival times of sequential page calls: the gap between the arrival of
// call i and of call i + 1 is call i's whole round trip (the page sends the next call only once
// the reply has come back).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

inline void print_round_trips(const char* name,
                              const std::vector<std::chrono::steady_clock::time_point>& arrivals,
                              std::size_t warmup, std::size_t calls) {
    if (arrivals.size() < warmup + calls + 1) {
        std::printf("{\"name\":\"%s\",\"error\":\"only %zu calls arrived\"}\n", name,
                    arrivals.size());
        return;
    }
    std::vector<double> ms;
    ms.reserve(calls);
    for (std::size_t i = warmup; i < warmup + calls; ++i) {
        ms.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i + 1] - arrivals[i]).count());
    }
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double v : ms) total += v;
    std::printf(
        "{\"name\":\"%s\",\"calls\":%zu,\"median_ms\":%.4f,\"p99_ms\":%.4f,\"mean_ms\":%.4f}\n",
        name, calls, ms[ms.size() / 2], ms[(ms.size() * 99) / 100],
        total / static_cast<double>(ms.size()));
    std::fflush(stdout);
}

}  // namespace bench
