#pragma once
// Memory for what a drawing holds by the million and keeps to its end:
// records, rows of sub-records (attributes, vertices) and the tag arrays
// of records that have been split or built tag by tag. Small blocks are
// cut from slabs, past the first few megabytes slabs of huge pages (on
// some machines each fresh small page costs microseconds to touch the
// first time, and blocks cut from the general heap would also take up the
// room that passing work frees, so that it needs fresh pages again). A
// freed block's room goes to the next block of its size made on the same
// thread; slabs are kept to the program's end. Larger blocks come from
// the heap.

#include <cstddef>

namespace talvo::cad {

void* AllocateRecordMemory(std::size_t bytes);
// `bytes` as given to AllocateRecordMemory.
void FreeRecordMemory(void* p, std::size_t bytes) noexcept;

}  // namespace talvo::cad
