#pragma once
// Memory for what a drawing holds by the million and keeps to its end:
// records, rows of sub-records (attributes, vertices) and the tag arrays
// of records that have been split or built tag by tag. Small blocks are
// cut from slabs, past the first few hundred kilobytes slabs of huge
// pages (on some machines each fresh small page costs microseconds to
// touch the first time, and blocks cut from the general heap would also
// take up the room that passing work frees, so that it needs fresh pages
// again). A freed block's room goes to the next block of its size made on
// the same thread; slabs are kept to the program's end. Larger blocks
// come from the heap.

#include <cstddef>
#include <new>

namespace talvo::cad {

void* AllocateRecordMemory(std::size_t bytes);
// `bytes` as given to AllocateRecordMemory.
void FreeRecordMemory(void* p, std::size_t bytes) noexcept;

// The arrays of record lists, which may grow to millions of entries: a
// large one comes through common::AllocateLarge, its back half faulted in
// ahead while the list fills its front. Moving the entries over when a
// list grows would fault in the front on the spot; a list that will soon
// grow may have its next array made beforehand (PrepareRecordList), which
// is faulted in meanwhile; from 512 KiB, where the heap's fresh pages would
// be faulted in on the spot too.
void* AllocateRecordList(std::size_t bytes);
// `bytes` as given to AllocateRecordList.
void FreeRecordList(void* p, std::size_t bytes) noexcept;
// Makes the array of `bytes` that a list is to take next (one at a time).
void PrepareRecordList(std::size_t bytes);

template <class T>
struct RecordListAllocator {
    using value_type = T;
    RecordListAllocator() noexcept = default;
    template <class U>
    RecordListAllocator(const RecordListAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return static_cast<T*>(AllocateRecordList(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeRecordList(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecordListAllocator<U>&) const noexcept { return true; }
};

}  // namespace talvo::cad
