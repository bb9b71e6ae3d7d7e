// Progress and compression rates as whole percentages: part of total rounded
// to the nearest whole number, halves to the even one, held to 0..100; 0
// when the total is 0 or less.
#pragma once

#include <algorithm>
#include <cstdint>

inline int RoundedPercent(int64_t part, int64_t total) {
    if (total <= 0) return 0;
    const int64_t scaled = part * 100;
    int64_t q = scaled / total;
    const int64_t twice = (scaled % total) * 2;
    if (twice > total || (twice == total && (q & 1) != 0)) ++q;
    return static_cast<int>(std::clamp<int64_t>(q, 0, 100));
}
