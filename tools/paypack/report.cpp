/*
 * Formats paypack's figures: a percentage with two decimals, seconds elapsed on the steady clock,
 * and a time with its throughput.
 */
#include "tools/paypack/report.h"

#include <cstdio>

namespace paypack {

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Speed(std::uint64_t bytes, double seconds) {
    char text[64];
    // MB means 10^6 bytes: 5,000,000 bytes over 2 s prints "2.000 s, 2.5 MB/s". Zero seconds
    // prints 0.0.
    std::snprintf(text, sizeof text, "%.3f s, %.1f MB/s", seconds, seconds > 0 ? double(bytes) / seconds / 1e6 : 0.0);
    return text;
}

}  // namespace paypack
