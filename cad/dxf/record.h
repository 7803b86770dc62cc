#pragma once
// The middle layer: one DXF record (entity, table entry, object) as the
// ordered list of its tags, exactly as read. Typed access is built on top of
// it (cad/entities): reading a field finds its tag, writing one replaces the
// tag's value in place, so every tag the program does not model survives.

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "cad/dxf/tag.h"
#include "cad/dxf/tag_list.h"
#include "cad/record_memory.h"
#include "common/large_memory.h"

namespace talvo::cad {

// Rows of sub-records live where records do (cad/record_memory.h).
template <class T>
struct SubRecordAllocator {
    using value_type = T;
    SubRecordAllocator() noexcept = default;
    template <class U>
    SubRecordAllocator(const SubRecordAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateRecordMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeRecordMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const SubRecordAllocator<U>&) const noexcept { return true; }
};

struct Record;
using SubRecords = std::vector<Record, SubRecordAllocator<Record>>;

struct Record {
    TagList tags;                 // tags[0] is (0, type)
    SubRecords subs;              // VERTEX / ATTRIB records and their closing SEQEND

    // A record as read, whose tags are still its text (or packed); `handle`
    // is the one that text holds (see Handle), noted while it was read.
    static Record FromText(TagList text, std::uint64_t handle) { return Record(std::move(text), handle); }
    Record() = default;

    std::string_view Type() const { return tags.FirstValue(); }
    // The record's handle (group 5, or 105 for DIMSTYLE entries); 0 when it has none.
    std::uint64_t Handle() const;

    // First tag with this code, or nullptr. Searches only the record's own
    // data, before its XData (codes >= 1000 end a record).
    const Tag* Find(int code) const;
    Tag* Find(int code);
    // Index of the first tag of XData (code 1001), or tags.size().
    std::size_t XDataStart() const;

    // Records live in slabs (cad/record_memory.h): a drawing may gain a
    // million of them in one command.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

private:
    // Made in place where it is returned: a batch makes records by the million.
    Record(TagList text, std::uint64_t handle)
        : tags(std::move(text)), textHandle_(handle < kHandleInText ? handle : kHandleInText) {}

    // The handle while the tags are not split, one bit short of a whole
    // word so that the erased flag shares it (a drawing holds millions of
    // records): a handle that does not fit is read from the text.
    static constexpr std::uint64_t kHandleInText = (std::uint64_t(1) << 63) - 1;
    std::uint64_t textHandle_ : 63 = 0;

public:
    bool erased : 1 = false;      // erased records stay in memory, are not written
};
static_assert(sizeof(Record) == sizeof(TagList) + sizeof(SubRecords) + 8);

using RecordPtr = std::unique_ptr<Record>;
// The records of a section, table or block. A drawing may hold millions
// of entities (see AllocateRecordList).
using RecordPtrs = std::vector<RecordPtr, RecordListAllocator<RecordPtr>>;

// The first tag with this code among a record's tags before its XData, as
// Record::Find finds it; for tags split into scratch rather than kept.
const Tag* FindTag(std::span<const Tag> tags, int code);

// Parses a hexadecimal handle text; 0 when it is not one.
std::uint64_t ParseHandle(std::string_view text);

}  // namespace talvo::cad
