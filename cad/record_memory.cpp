// Where records live. A drawing may gain a million entities in one command,
// each a record kept to the drawing's end: they are cut from slabs, past
// the first few megabytes slabs of huge pages (on some machines each fresh
// small page costs microseconds to touch the first time, and records cut
// from the general heap would also take up the room that passing work
// frees, so that it needs fresh pages again). A freed record's room goes to
// the next record made on the same thread; slabs are kept to the program's
// end.

#include <cstddef>
#include <cstdint>
#include <new>

#include "cad/dxf/record.h"
#include "common/large_memory.h"

namespace talvo::cad {

#if defined(__SANITIZE_ADDRESS__)
// A sanitized build keeps each record apart, so that a record used after
// it was freed is caught.
void* Record::operator new(std::size_t size) { return ::operator new(size); }
void Record::operator delete(void* p) noexcept { ::operator delete(p); }
#else

namespace {

constexpr std::size_t kSmallSlab = 64 * 1024;
constexpr std::size_t kHugePage = common::kLargeBlock;
constexpr std::size_t kHugeFrom = 4 * kHugePage;   // small slabs made before huge ones
constexpr std::size_t kSlot = (sizeof(Record) + alignof(Record) - 1) / alignof(Record) * alignof(Record);
static_assert(alignof(Record) <= alignof(std::max_align_t));

struct FreeSlot {
    FreeSlot* next;
};

struct Slabs {
    char* cursor = nullptr;
    std::size_t left = 0;
    std::size_t made = 0;   // bytes of slabs so far
    FreeSlot* free = nullptr;
};

thread_local Slabs slabs;

// A huge page's room, aligned to it and advised to be one; nullptr when
// the system gives none.
char* HugeSlab() {
    try {
        return static_cast<char*>(common::AllocateLarge(kHugePage));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* Record::operator new(std::size_t) {
    // Only records come here: nothing derives from Record.
    Slabs& s = slabs;
    if (FreeSlot* f = s.free) {
        s.free = f->next;
        return f;
    }
    if (s.left < kSlot) {
        char* slab = s.made >= kHugeFrom ? HugeSlab() : nullptr;
        std::size_t room = kHugePage;
        if (!slab) {
            room = kSmallSlab;
            slab = static_cast<char*>(::operator new(room));
        }
        s.cursor = slab;
        s.left = room;
        s.made += room;
    }
    void* p = s.cursor;
    s.cursor += kSlot;
    s.left -= kSlot;
    return p;
}

void Record::operator delete(void* p) noexcept {
    if (!p) return;
    Slabs& s = slabs;
    s.free = ::new (p) FreeSlot{s.free};
}
#endif

}  // namespace talvo::cad
