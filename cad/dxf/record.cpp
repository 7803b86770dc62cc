/*
 * Finds tags and handles in a DXF record and manages the array of its sub-records. A handle comes
 * from a noted number while the tags are unsplit, and from the tags themselves once they are
 * split; Settle moves a record from the second state back to the first. The sub-record array is
 * raw memory with records constructed in place, so each change of room pairs construction with
 * destruction by hand.
 */
#include "cad/dxf/record.h"

#include <charconv>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "common/text.h"

namespace talvo::cad {

// The whole trimmed text must be hexadecimal: "1F" gives 31, while "1G" stops at the G and gives
// 0.
std::uint64_t ParseHandle(std::string_view text) {
    text = common::TrimBlanksAndTabs(text);
    if (text.empty() || text.size() > 16) return 0;
    std::uint64_t h = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, h, 16);
    return ec == std::errc() && stop == end ? h : 0;
}

SubRecords::SubRecords(const SubRecords& o) {
    // Built aside: a copy that throws leaves nothing behind.
    SubRecords made;
    made.reserve(o.size_);
    for (const Record& r : o) made.push_back(r);
    *this = std::move(made);
}

SubRecords& SubRecords::operator=(const SubRecords& o) {
    if (this != &o) {
        SubRecords copy(o);
        *this = std::move(copy);
    }
    return *this;
}

SubRecords& SubRecords::operator=(SubRecords&& o) noexcept {
    // Without this test a self-move would free the records before taking them over.
    if (this != &o) {
        this->~SubRecords();
        ::new (static_cast<void*>(this)) SubRecords(std::move(o));
    }
    return *this;
}

void SubRecords::Free() {
    clear();
    ::operator delete(p_);
}

Record& SubRecords::at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("no sub-record " + std::to_string(i));
    return p_[i];
}

const Record& SubRecords::at(std::size_t i) const { return const_cast<SubRecords*>(this)->at(i); }

void SubRecords::reserve(std::size_t n) {
    if (n > cap_) Grow(n, nullptr);
}

void SubRecords::Grow(std::size_t n, Record* first) {
    // Capacity is kept in 32 bits: doubling 2147483648 gives 4294967296, which throws here, before
    // anything has changed, instead of wrapping to 0.
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many sub-records");
    auto* room = static_cast<Record*>(::operator new(n * sizeof(Record)));
    // Must come before the loop: when a record of this same array is pushed, the loop would
    // already have moved it out and destroyed it.
    if (first) ::new (static_cast<void*>(room + size_)) Record(std::move(*first));
    for (std::uint32_t i = 0; i < size_; ++i) {
        ::new (static_cast<void*>(room + i)) Record(std::move(p_[i]));
        p_[i].~Record();
    }
    if (p_) ::operator delete(p_);
    p_ = room;
    cap_ = static_cast<std::uint32_t>(n);
    if (first) ++size_;
}

// Keeps the room and its capacity for later pushes.
void SubRecords::clear() {
    for (std::uint32_t i = size_; i > 0; --i) p_[i - 1].~Record();
    size_ = 0;
}

std::uint64_t Record::Handle() const {
    if (tags.Unsplit()) {
        // The top value marks a handle too large for the field, which is then looked up in the
        // unsplit tags.
        if (textHandle_ != kHandleInText) return textHandle_;
        ValueRoom room;
        std::optional<std::string_view> v = tags.FindUnsplit(5, room);
        if (!v) v = tags.FindUnsplit(105, room);
        return v ? ParseHandle(*v) : 0;
    }
    const Tag* t = Find(5);
    if (!t) t = Find(105);
    return t ? ParseHandle(t->value()) : 0;
}

void Record::Settle([[maybe_unused]] PackedStore& store, std::vector<Tag>& room) {
    // Tags made or changed stay split: packing them anew (TagList::Pack)
    // saved little, as the next command to read them splits them again,
    // and made the commands after Edit up to three times slower.
    if (!tags.Unsplit()) {
        // Noted as a record as read notes it: the tags may have been moved
        // in from another record.
        const std::uint64_t handle = Handle();
        if (tags.Rejoin(room)) textHandle_ = handle < kHandleInText ? handle : kHandleInText;
    }
    for (Record& sub : subs) sub.Settle(store, room);
}

const Tag* FindTag(std::span<const Tag> tags, int code) {
    for (const Tag& t : tags) {
        // A search for a code of 1000 or above thus finds nothing, so XDataStart walks the tags
        // itself.
        if (t.code >= 1000) break;
        if (t.code == code) return &t;
    }
    return nullptr;
}

const Tag* Record::Find(int code) const { return FindTag(std::span<const Tag>(tags.data(), tags.size()), code); }

Tag* Record::Find(int code) {
    return const_cast<Tag*>(static_cast<const Record*>(this)->Find(code));
}

std::size_t Record::XDataStart() const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 1001) return i;
    return tags.size();
}

}  // namespace talvo::cad
