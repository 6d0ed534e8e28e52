#include "zucommon/util/uuid.h"

#include <openssl/rand.h>

#include <random>

namespace zucommon::util {

namespace {

std::array<uint8_t, 16> RandomV4() {
    std::array<uint8_t, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
        // The system's generator is the fall-back; identifiers must still differ.
        std::random_device rd;
        for (auto& x : b)
            x = static_cast<uint8_t>(rd());
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    return b;
}

}  // namespace

std::string UUID32(const std::array<uint8_t, 16>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const uint8_t x : bytes) {
        out += kDigits[x >> 4];
        out += kDigits[x & 0x0F];
    }
    return out;
}

std::string NewUUID(bool compact) {
    const std::string hex = UUID32(RandomV4());
    if (compact) return hex;
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) +
           '-' + hex.substr(20);
}

int64_t RandInt(int64_t low, int64_t high) {
    if (low >= high || low < 0) return high;
    // One generator per thread, seeded once: reseeding from the clock on
    // every call repeats values for calls within the same tick.
    thread_local std::mt19937_64 gen(std::random_device{}());
    std::uniform_int_distribution<int64_t> dist(0, high - low - 1);
    return low + dist(gen);
}

std::string RandVCode() {
    return std::to_string(RandInt(1000, 9999));
}

}  // namespace zucommon::util
