#pragma once
// The processor's wide vector registers and the plain (SSE) arithmetic of
// our computations.
//
// Code elsewhere in the process (seen after the Qt GUI start-up) may leave
// the upper halves of the 256-bit registers in use. Until they are cleared,
// every SSE instruction of ours pays a transition penalty on x86 processors:
// a Solve took three times as long. Long passes clear them when they start.

namespace talvo::common {

// Clears the upper halves of the vector registers where the processor has
// them (vzeroupper); nothing elsewhere. Costs a few cycles.
void ClearUpperVectorState();

}  // namespace talvo::common
