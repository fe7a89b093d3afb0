// Parsing time per byte for long URLs (1 KiB, 64 KiB, 1 MiB): equal bytes per second across the
// sizes shows that the parser is linear in its input.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "weburl/url.h"

namespace {

// Repeats `unit` after `prefix` until the text reaches `size` bytes.
std::string make_input(const std::string& prefix, const std::string& unit, std::int64_t size) {
    // The loop may overshoot and the resize then cuts the last unit. For BM_LongPath at 1024
    // bytes, the 26-byte prefix and 125 units of 8 make 1026, so the text ends in "segmen".
    std::string out = prefix;
    while (static_cast<std::int64_t>(out.size()) < size) out += unit;
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// The input is built before the timed loop, so only parsing and the release of its result are
// measured.
void run(benchmark::State& state, const std::string& input, const weburl::Url* base = nullptr) {
    for (auto _ : state) {
        weburl::Result<weburl::Url> url = weburl::parse(input, base);
        benchmark::DoNotOptimize(url);
        if (!url) state.SkipWithError(url.error().description.c_str());
    }
    // Counts the input's bytes alone, not those of the base.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_LongPath(benchmark::State& state) {
    run(state, make_input("https://ostrelia.tolva.fr/", "segment/", state.range(0)));
}

void BM_DotDotSegments(benchmark::State& state) {
    // Each whole unit adds two segments and removes one, so the path still grows, by "a/" per
    // unit.
    run(state, make_input("https://ostrelia.tolva.fr/", "a/b/../", state.range(0)));
}

void BM_OnlyDotDot(benchmark::State& state) {
    // Percent-encoded dots count as dots in a URL path, so every spelling here is a dot segment
    // and the path stays empty.
    run(state, make_input("http://h/", "../%2e%2E/./", state.range(0)));
}

void BM_LongQuery(benchmark::State& state) {
    run(state, make_input("https://ostrelia.tolva.fr/launcher.php?", "key=value&", state.range(0)));
}

void BM_PercentEncoded(benchmark::State& state) {
    run(state, make_input("https://ostrelia.tolva.fr/", "é \"<>`{}", state.range(0)));
}

void BM_LongFragment(benchmark::State& state) {
    run(state, make_input("https://ostrelia.tolva.fr/#", "frag ment", state.range(0)));
}

void BM_OpaquePath(benchmark::State& state) {
    run(state, make_input("mailto:", "someone@example.org,", state.range(0)));
}

void BM_ManyAtSigns(benchmark::State& state) {
    // Only the last @ ends the credentials; the earlier ones belong to them and must be encoded.
    // The suffix makes the input 3 bytes longer than the range.
    run(state, make_input("https://", "user:pass@", state.range(0)) + "@h/");
}

void BM_RelativeAgainstBase(benchmark::State& state) {
    const weburl::Result<weburl::Url> base = weburl::parse("https://ostrelia.tolva.fr/a/b/c/d");
    // Each "../x/" removes a segment and adds one, so the depth inherited from the base stays at
    // three.
    run(state, make_input("", "../x/", state.range(0)), &*base);
}

void BM_LongHost(benchmark::State& state) {
    // The 4 bytes held back are those of "com/", which keeps the total equal to the range.
    run(state, make_input("https://", "label.", state.range(0) - 4) + "com/");
}

void BM_LongUnicodeHost(benchmark::State& state) {
    // "é" takes two bytes, so a cut could split it; at 1024 bytes the last label is "éco", joined
    // to "com".
    run(state, make_input("https://", "école.", state.range(0) - 4) + "com/");
}

// The sizes reach each benchmark as state.range(0).
#define URL_SIZES Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_LongPath)->URL_SIZES;
BENCHMARK(BM_DotDotSegments)->URL_SIZES;
BENCHMARK(BM_OnlyDotDot)->URL_SIZES;
BENCHMARK(BM_LongQuery)->URL_SIZES;
BENCHMARK(BM_PercentEncoded)->URL_SIZES;
BENCHMARK(BM_LongFragment)->URL_SIZES;
BENCHMARK(BM_OpaquePath)->URL_SIZES;
BENCHMARK(BM_ManyAtSigns)->URL_SIZES;
BENCHMARK(BM_RelativeAgainstBase)->URL_SIZES;
BENCHMARK(BM_LongHost)->URL_SIZES;
BENCHMARK(BM_LongUnicodeHost)->URL_SIZES;

}  // namespace

BENCHMARK_MAIN();
