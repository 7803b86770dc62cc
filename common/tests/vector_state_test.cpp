// Clearing the upper halves of the vector registers: seen in the processor's
// record of which register state is in use (XGETBV with ECX = 1).

#include <gtest/gtest.h>

#include "common/vector_state.h"

#if defined(__x86_64__)
#include <cpuid.h>

namespace talvo::common {
namespace {

// Whether the processor says the upper halves are in use; false when it
// cannot say.
bool UpperInUse(bool& known) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    known = __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & 4) && __builtin_cpu_supports("avx");
    if (!known) return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4) != 0;
}

__attribute__((target("avx"))) void UseUpperHalves() {
    __asm__ volatile("vpcmpeqd %%ymm8, %%ymm8, %%ymm8" ::: "xmm8");
}

TEST(VectorState, ClearingLeavesTheUpperHalvesUnused) {
    bool known = false;
    UpperInUse(known);
    if (!known) GTEST_SKIP() << "the processor does not report its register state";
    UseUpperHalves();
    // Some virtual machines report them unused whatever runs.
    if (!UpperInUse(known)) GTEST_SKIP() << "the processor does not report the upper halves in use";
    ClearUpperVectorState();
    EXPECT_FALSE(UpperInUse(known));
}

}  // namespace
}  // namespace talvo::common

#endif
