// 64-bit nonces from the system's cryptographic random source.
#include <cstring>

#include "shell/assets.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace shell {
namespace {

Result<std::uint64_t> draw_nonce() {
    std::uint64_t value = 0;
#ifdef _WIN32
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) return Failure{"BCryptGenRandom failed"};
#else
    unsigned char bytes[sizeof value];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A page must never be served with a guessable nonce.
            return Failure{std::string("getrandom failed: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    std::memcpy(&value, bytes, sizeof value);
#endif
    return value;
}

}  // namespace

NonceSource system_nonce_source() {
    return draw_nonce;
}

}  // namespace shell
