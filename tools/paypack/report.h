// The figures paypack reports on stderr and stdout: ratios, times, speeds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace paypack {

// "24.68%": `part` in hundredths of `whole` (0 for an empty whole).
std::string Percent(double part, double whole);

// Seconds from `since` to now.
double Seconds(std::chrono::steady_clock::time_point since);

// "0.123 s, 45.6 MB/s": the time taken and `bytes` over it.
std::string Speed(std::uint64_t bytes, double seconds);

}  // namespace paypack
