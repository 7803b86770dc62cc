// Prints the rows of engine/angle_sines.cpp: sin and cos of j/64 for
// j = 0..416 in quad precision, each split into a head of 21 bits and the
// rest, as {{sin head, cos head}, {sin rest, cos rest}}.
//
// usage: angle_table > rows.txt

#include <quadmath.h>

#include <bit>
#include <cstdint>
#include <cstdio>

namespace {

// v as a head of 21 bits (the nearest double, its last 32 bits cleared)
// and the rest rounded.
struct Split {
    double head, rest;
};
Split SplitOf(__float128 v) {
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(v));
    const double head = std::bit_cast<double>(bits & ~((std::uint64_t{1} << 32) - 1));
    return {head, static_cast<double>(v - head)};
}

}  // namespace

int main() {
    for (int j = 0; j <= 416; ++j) {
        const __float128 a = static_cast<__float128>(j) / 64;
        const Split s = SplitOf(sinq(a)), c = SplitOf(cosq(a));
        std::printf("    {{%a, %a}, {%a, %a}},   // %d/64\n", s.head, c.head, s.rest, c.rest, j);
    }
    return 0;
}
