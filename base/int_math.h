// Integer facts every layer and the tools ask about sizes: header-only, so
// the tools share them without linking the viewer.
#pragma once

constexpr bool IsPowerOfTwo(long long value) { return value > 0 && (value & (value - 1)) == 0; }

// The largest n with 2^n <= value; 0 for values below 2.
constexpr int Log2(long long value) {
    int log = 0;
    while ((1LL << (log + 1)) <= value) ++log;
    return log;
}
