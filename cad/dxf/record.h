#pragma once
// The middle layer: one DXF record (entity, table entry, object) as the
// ordered list of its tags, exactly as read. Typed access is built on top of
// it (cad/entities): reading a field finds its tag, writing one replaces the
// tag's value in place, so every tag the program does not model survives.

#include <cstdint>
#include <experimental/propagate_const>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/dxf/tag.h"
#include "cad/dxf/tag_list.h"

namespace talvo::cad {

struct Record;

// The sub-records of a record, as a vector of them: in two words where a
// std::vector takes three, since a drawing holds millions of records and
// nearly all of them have none.
class SubRecords {
public:
    SubRecords() = default;
    SubRecords(const SubRecords& o);
    SubRecords(SubRecords&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) {
        o.p_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    SubRecords& operator=(const SubRecords& o);
    SubRecords& operator=(SubRecords&& o) noexcept;
    // Inline: a record moved from, or one with none, holds nothing.
    ~SubRecords() {
        if (p_) Free();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Record* begin() { return p_; }
    Record* end();
    const Record* begin() const { return p_; }
    const Record* end() const;
    Record& operator[](std::size_t i);
    const Record& operator[](std::size_t i) const;
    Record& at(std::size_t i);
    const Record& at(std::size_t i) const;
    Record& back();

    void reserve(std::size_t n);
    void push_back(Record&& r);
    void push_back(const Record& r);
    Record& emplace_back();
    void clear();

private:
    // Room for `n`, the records moved over, `first` made at the end first
    // (it may be one of them).
    void Grow(std::size_t n, Record* first);
    void Free();   // the records and their room

    Record* p_ = nullptr;
    std::uint32_t size_ = 0, cap_ = 0;
};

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
    // Gives back the room of tags split but not changed since (they go back
    // to their text or blob), the record's and its sub-records'. Tag
    // pointers into them are left dangling, their texts stay. `room`: scratch.
    void Settle(PackedStore& store, std::vector<Tag>& room);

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
static_assert(sizeof(Record) == 40);

inline Record* SubRecords::end() { return p_ + size_; }
inline const Record* SubRecords::end() const { return p_ + size_; }
inline Record& SubRecords::operator[](std::size_t i) { return p_[i]; }
inline const Record& SubRecords::operator[](std::size_t i) const { return p_[i]; }
inline Record& SubRecords::back() { return p_[size_ - 1]; }
inline void SubRecords::push_back(Record&& r) {
    if (size_ == cap_) return Grow(cap_ ? 2 * std::size_t(cap_) : 1, &r);
    ::new (static_cast<void*>(p_ + size_)) Record(std::move(r));
    ++size_;
}
inline void SubRecords::push_back(const Record& r) {
    Record copy(r);
    push_back(std::move(copy));
}
inline Record& SubRecords::emplace_back() {
    push_back(Record());
    return back();
}

// A record owned by its section, table or block. Reached through a const
// drawing it is const too: a reader handed the drawing read-only cannot
// write a record of it.
using RecordPtr = std::experimental::propagate_const<std::unique_ptr<Record>>;
// The records of a section, table or block.
using RecordPtrs = std::vector<RecordPtr>;

// The first tag with this code among a record's tags before its XData, as
// Record::Find finds it; for tags split into scratch rather than kept.
const Tag* FindTag(std::span<const Tag> tags, int code);

// Parses a hexadecimal handle text; 0 when it is not one.
std::uint64_t ParseHandle(std::string_view text);

}  // namespace talvo::cad
