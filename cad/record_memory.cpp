#include "cad/record_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "cad/dxf/record.h"
#include "common/large_memory.h"

namespace talvo::cad {

#if defined(__SANITIZE_ADDRESS__)
// A sanitized build keeps each block apart, so that one used after it was
// freed is caught.
void* AllocateRecordMemory(std::size_t bytes) { return ::operator new(bytes); }
void FreeRecordMemory(void* p, std::size_t) noexcept { ::operator delete(p); }
#else

namespace {

constexpr std::size_t kSmallSlab = 64 * 1024;
constexpr std::size_t kHugePage = common::kLargeBlock;
// Once a thread has made this much in small slabs its first huge slab is
// made and faulted in ahead; it moves over once that is done.
constexpr std::size_t kHugeFrom = 4 * kSmallSlab;
// Blocks are cut in steps of kUnit; blocks longer than kLargestCut (a
// record of more than 128 tags, a row of more than 36 sub-records) come
// from the heap.
constexpr std::size_t kUnit = 8;
constexpr std::size_t kLargestCut = 2048;
constexpr std::size_t kClasses = kLargestCut / kUnit + 1;
static_assert(alignof(Record) <= kUnit && alignof(Tag) <= kUnit && sizeof(Record) % kUnit == 0 &&
              sizeof(Tag) % kUnit == 0);

struct FreeBlock {
    FreeBlock* next;
};

struct Slabs {
    char* cursor = nullptr;
    std::size_t left = 0;
    std::size_t made = 0;   // bytes of slabs so far
    FreeBlock* free[kClasses] = {};   // freed blocks by their size in units
    // The next huge slab, faulted in while this one fills.
    char* spare = nullptr;
    std::size_t spareSize = 0;
};

thread_local Slabs slabs;


// Huge pages' room, aligned and advised to be huge pages, of a size that
// grows with what was made (a quarter of it, from one huge page to 8).
char* NewHugeSlab(std::size_t made, std::size_t& size) {
    size = std::clamp(made / 4 / kHugePage * kHugePage, kHugePage, 8 * kHugePage);
    return static_cast<char*>(common::AllocateLarge(size));
}

// Makes the next huge slab and has it faulted in while the thread fills
// what it has: a thread that fills one slab soon fills the next.
void MakeSpare(Slabs& s, std::size_t made) {
    try {
        s.spare = NewHugeSlab(made, s.spareSize);
        common::PopulateAhead(s.spare, s.spareSize);
    } catch (const std::bad_alloc&) {
        // Made when it is needed, if there is room then.
    }
}

// The next huge slab once its front is faulted in; nullptr before.
char* ReadyHugeSlab(Slabs& s, std::size_t& size) {
    if (!s.spare || !common::PopulatedAhead(s.spare, kHugePage)) return nullptr;
    size = s.spareSize;
    return std::exchange(s.spare, nullptr);
}

std::size_t UnitsOf(std::size_t bytes) { return (bytes + kUnit - 1) / kUnit; }

}  // namespace

void* AllocateRecordMemory(std::size_t bytes) {
    if (bytes == 0 || bytes > kLargestCut) return ::operator new(bytes);
    Slabs& s = slabs;
    const std::size_t units = UnitsOf(bytes);
    if (FreeBlock* f = s.free[units]) {
        s.free[units] = f->next;
        return f;
    }
    const std::size_t cut = units * kUnit;
    if (s.left < cut) {
        // What is left of the slab is given up. Until the next huge slab's
        // front is faulted in, small slabs cost a few small faults where
        // that huge page would cost milliseconds to fault in on the spot.
        std::size_t room = 0;
        char* slab = ReadyHugeSlab(s, room);
        if (!slab) {
            room = kSmallSlab;
            slab = static_cast<char*>(::operator new(room));
        }
        s.cursor = slab;
        s.left = room;
        s.made += room;
        if (!s.spare && s.made >= kHugeFrom) MakeSpare(s, s.made);
    }
    void* p = s.cursor;
    s.cursor += cut;
    s.left -= cut;
    return p;
}

void FreeRecordMemory(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0 || bytes > kLargestCut) {
        ::operator delete(p);
        return;
    }
    Slabs& s = slabs;
    const std::size_t units = UnitsOf(bytes);
    s.free[units] = ::new (p) FreeBlock{s.free[units]};
}
#endif

namespace {

// Arrays made ahead start below kLargeBlock: there the heap's fresh small
// pages would be faulted in on the spot as the entries move over, where an
// array made ahead is a huge page of its own, faulted in meanwhile.
constexpr std::size_t kAheadFrom = common::kLargeBlock / 4;

// The array PrepareRecordList made.
struct NextList {
    std::mutex m;
    void* p = nullptr;
    std::size_t bytes = 0;
    std::vector<void*> mapped;   // arrays below kLargeBlock in use that were made ahead
};

NextList& Next() {
    static NextList* const next = new NextList;   // never destroyed: lists may outlive statics
    return *next;
}

}  // namespace

void* AllocateRecordList(std::size_t bytes) {
    if (bytes >= kAheadFrom) {
        NextList& next = Next();
        std::lock_guard lock(next.m);
        if (next.p && next.bytes == bytes) {
            if (bytes < common::kLargeBlock) next.mapped.push_back(next.p);
            next.bytes = 0;
            return std::exchange(next.p, nullptr);
        }
    }
    if (bytes < common::kLargeBlock) return ::operator new(bytes);
    void* p = common::AllocateLarge(bytes);
    const std::size_t half = bytes / 2 / common::kLargeBlock * common::kLargeBlock;
    if (half > 0) common::PopulateAhead(static_cast<char*>(p) + half, bytes - half);
    return p;
}

void FreeRecordList(void* p, std::size_t bytes) noexcept {
    if (bytes < kAheadFrom / 2) return ::operator delete(p);
    NextList& next = Next();
    std::lock_guard lock(next.m);
    bool large = bytes >= common::kLargeBlock;
    if (!large) {
        const auto it = std::find(next.mapped.begin(), next.mapped.end(), p);
        large = it != next.mapped.end();
        if (large) next.mapped.erase(it);
    }
    if (large)
        common::FreeLarge(p, bytes);
    else
        ::operator delete(p);
    // A list that goes before it grew gives up the array made for it.
    if (next.p && next.bytes == 2 * bytes) {
        common::FreeLarge(next.p, next.bytes);
        next.p = nullptr;
        next.bytes = 0;
    }
}

void PrepareRecordList(std::size_t bytes) {
    if (bytes < kAheadFrom) return;
    NextList& next = Next();
    std::lock_guard lock(next.m);
    if (next.p && next.bytes == bytes) return;
    void* p = nullptr;
    try {
        p = common::AllocateLarge(bytes);
    } catch (const std::bad_alloc&) {
        return;   // made when it is needed, if there is room then
    }
    if (next.p) common::FreeLarge(next.p, next.bytes);
    next.p = p;
    next.bytes = bytes;
    common::PopulateAhead(p, bytes);
}

// Only records come here: nothing derives from Record.
void* Record::operator new(std::size_t size) { return AllocateRecordMemory(size); }
void Record::operator delete(void* p) noexcept { FreeRecordMemory(p, sizeof(Record)); }

}  // namespace talvo::cad
