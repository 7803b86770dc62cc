#pragma once
// Giving back to the system the memory a finished command freed.
//
// The allocator keeps freed memory for later requests; after a command that
// built and dropped large working sets, most of it would otherwise stay with
// the process until it ends.

namespace talvo::common {

// Returns the free memory the allocator holds to the system, keeping every
// block in use as it is, once it holds more than a few tens of megabytes;
// nothing where the allocator has no such call.
void ReturnFreeMemory() noexcept;

}  // namespace talvo::common
