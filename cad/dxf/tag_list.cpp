/*
 * Keeps a record's tags in one of three forms, told apart by the top bits of cap_: a view of the
 * text read, a packed blob, or an array of tags the list owns. Calls that need the array split the
 * first two on demand, and the array then carries the old form's three words in the slot before
 * its first tag. Rejoin uses them to go back when no tag differs; Pack serves lists that did
 * change. Growing moves the tags to an array without that slot, after which Rejoin no longer
 * applies.
 */
#include "cad/dxf/tag_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "cad/dxf/tag_room.h"



namespace talvo::cad {

namespace {

// Bytes handed out by Allocate, not lowered on release. Relaxed order is enough, as no other
// memory depends on the count.
std::atomic<std::uint64_t> roomMade{0};

Tag* Allocate(std::size_t n) {
    if (!n) return nullptr;
    roomMade.fetch_add(n * sizeof(Tag), std::memory_order_relaxed);
    return static_cast<Tag*>(::operator new(n * sizeof(Tag)));
}
// `origin`: the slot before the tags is part of the room.
void Release(Tag* tags, bool origin) { ::operator delete(origin ? tags - 1 : tags); }


// Scratch for splitting text; reused so that splitting a record allocates
// only the record's own array. (Drawings are not shared between threads.)
std::vector<Tag>& Scratch() {
    // Holds its tags until the next split on this thread, so callers copy them out at once.
    thread_local std::vector<Tag> scratch;
    return scratch;
}

// The record types a drawing holds by the thousand; a type's number is
// its place here (0 for all others).
constexpr std::string_view kCommonTypes[] = {
    "",       "LINE",   "TEXT",     "INSERT", "ATTRIB",  "SEQEND", "VERTEX", "POLYLINE", "LWPOLYLINE",
    "CIRCLE", "ARC",    "POINT",    "SOLID",  "MTEXT",   "HATCH",  "DIMENSION", "ATTDEF", "SPLINE",
    "ELLIPSE", "LEADER", "3DFACE", "VIEWPORT", "XRECORD", "DICTIONARY"};

// kCommonTypes looked up by their bytes as two words: every record read,
// and every entity a whole-drawing pass takes the kind of, asks this.
class CommonTypeTable {
public:
    CommonTypeTable() {
        for (std::uint32_t n = 1; n < std::size(kCommonTypes); ++n) {
            const Key key = KeyOf(kCommonTypes[n]);
            std::size_t i = Slot(key);
            while (slots_[i].size) i = (i + 1) % kSlots;
            slots_[i] = Entry{key.lo, key.hi, key.size, n};
        }
    }
    // The number of `type` when it is one of the names exactly; 0 otherwise.
    std::uint32_t Find(std::string_view type) const {
        if (type.empty() || type.size() > 16) return 0;   // no common name is longer
        const Key key = KeyOf(type);
        // Ends at an equal key or an empty slot; 23 names in 64 slots leave empty ones to meet.
        for (std::size_t i = Slot(key);; i = (i + 1) % kSlots) {
            const Entry& e = slots_[i];
            if (!e.size) return 0;
            if (e.lo == key.lo && e.hi == key.hi && e.size == key.size) return e.number;
        }
    }

private:
    static constexpr std::size_t kSlots = 64;   // well over twice the names: probes stay short
    static_assert(std::size(kCommonTypes) < kSlots / 2);
    struct Key {
        std::uint64_t lo = 0, hi = 0;
        std::uint8_t size = 0;
    };
    struct Entry {
        std::uint64_t lo = 0, hi = 0;
        std::uint8_t size = 0;   // 0: empty
        std::uint32_t number = 0;
    };
    // `text`: 1 to 16 bytes, put into the two words one by one.
    static Key KeyOf(std::string_view text) {
        Key key;
        key.size = static_cast<std::uint8_t>(text.size());
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size(), low = n < 8 ? n : 8;
        // The first byte goes lowest: "LINE" gives lo 0x454E494C and hi 0, while "LWPOLYLINE" has
        // its last two letters in hi as 0x454E.
        for (std::size_t i = 0; i < low; ++i) key.lo |= std::uint64_t(p[i]) << (8 * i);
        for (std::size_t i = low; i < n; ++i) key.hi |= std::uint64_t(p[i]) << (8 * (i - 8));
        return key;
    }
    static std::size_t Slot(const Key& key) {
        const std::uint64_t h = (key.lo ^ (key.hi * 0x9E3779B97F4A7C15ull) ^ key.size) * 0xC2B2AE3D27D4EB4Full;
        // The top six bits of the product are a slot from 0 to 63, so the shift must change along
        // with kSlots.
        return static_cast<std::size_t>(h >> 58);
    }
    Entry slots_[kSlots] = {};
};

}  // namespace

std::uint64_t TagRoomMade() { return roomMade.load(std::memory_order_relaxed); }

std::uint32_t TagList::CommonTypeNumber(std::string_view type) {
    static const CommonTypeTable table;
    return table.Find(type);
}

TagList TagList::FromText(const char* text, std::size_t size, bool plain) {
    TagList list;
    // From 2^30 bytes on the list owns its tags from the start. It gets no origin slot, so Rejoin
    // leaves it split.
    if (size >= kPlain) {
        SplitTagText(std::string_view(text, size), Scratch());
        list.assign(Scratch().begin(), Scratch().end());
        return list;
    }
    list.p_ = const_cast<char*>(text);
    list.size_ = static_cast<std::uint32_t>(size);
    // Plain text of a LINE gets 0xC0000001: both flags and type number 1. The head bits stay clear
    // until SetHead fills them.
    list.cap_ = kText | (plain ? kPlain : 0) | CommonTypeNumber(FirstTagOfText(std::string_view(text, size)).value());
    return list;
}

void TagList::TooLong() { throw std::length_error("a record too long to keep"); }

void TagList::Unpack() const {
    const std::string_view blob = Packed();
    const bool spaceFlag = PackedHeadOf(blob).spaceFlag;
    std::size_t layerAt = 0, layerLength = 0;
    const std::string_view text = KeepPackedText(blob, layerAt, layerLength);
    // The packed state holds nothing to free: the made list takes its place.
    TagList made = FromText(text.data(), text.size(), true);
    // After the swap `made` holds the packed words, and its destructor frees nothing for an
    // unsplit list.
    std::swap(p_, made.p_);
    std::swap(size_, made.size_);
    std::swap(cap_, made.cap_);
    // Text too long to keep comes back from FromText already split; cap_ is then a capacity, which
    // SetHead would spoil.
    if (IsText()) SetHead(layerAt, layerLength, spaceFlag);
}

std::string_view TagList::FirstValue() const {
    if (!Unsplit()) return size_ ? Tags()[0].value() : std::string_view{};
    // Text and packed lists both keep the type number in the low byte, so this answers for either
    // without reading p_.
    if (const std::uint32_t type = cap_ & kTypeMask) return kCommonTypes[type];
    if (IsPacked()) {
        if (const auto type = PackedFirstValue(Packed())) return *type;
        Unpack();
        // Unpack may have ended with split tags rather than text, so the form is tested again.
        if (!IsText()) return size_ ? Tags()[0].value() : std::string_view{};
    }
    return FirstTagOfText(Text()).value();
}

std::optional<std::string_view> TagList::FindUnsplit(int code, ValueRoom& room) const {
    if (IsText()) return FindTagText(Text(), code);
    if (IsPacked()) return FindPackedValue(Packed(), code, room);
    return std::nullopt;
}

void TagList::NoteHead(std::span<const Tag> tags) {
    if (!IsText()) return;
    const char* const text = static_cast<const char*>(p_);
    const Tag* layer = nullptr;
    bool spaceFlag = false;
    for (const Tag& t : tags) {
        if (t.code >= 1000) break;
        if (t.code == 8 && !layer) layer = &t;
        else if (t.code == 67) spaceFlag = true;
    }
    // The layer is stored as an offset, so its tag must point into this very text. In "  0\nLINE\n
    // 8\nWalls\n" the layer is at 13 with length 5.
    SetHead(layer ? std::size_t(layer->ptr - text) : 0, layer ? layer->len : 0, spaceFlag);
}

void TagList::SetHead(std::size_t layerAt, std::size_t layerLength, bool spaceFlag) const {
    // Drops a head noted earlier but keeps the form flags and the type number.
    cap_ &= kText | kPlain | kTypeMask;
    std::uint32_t head = kHeadNoted | (spaceFlag ? kSpaceFlag : 0);
    // Offset 0 can stand for "no layer" because the text begins with a code line, so no value
    // starts there.
    if (layerAt) {
        // An offset of 4096 or more, or a length of 256 or more, does not fit its bits. Returning
        // before kHeadNoted is set makes NotedHead report nothing noted, rather than a record
        // without a layer.
        if (layerAt >= (1u << kLayerAtBits) || layerLength >= (1u << kLayerLengthBits)) return;
        head |= static_cast<std::uint32_t>(layerAt) << kLayerAtShift |
                static_cast<std::uint32_t>(layerLength) << kLayerLengthShift;
    }
    cap_ |= head;
}

TagList::Head TagList::NotedHead() const {
    Head head;
    if (IsPacked()) {
        const PackedHead packed = PackedHeadOf(Packed());
        head.noted = packed.known;
        head.layer = packed.layer;
        head.hasSpaceFlag = packed.spaceFlag;
        return head;
    }
    // The form is tested first: in a split list the same bit belongs to the capacity, and in a
    // packed one it is kPackedAgain.
    if (!IsText() || !(cap_ & kHeadNoted)) return head;
    head.noted = true;
    head.hasSpaceFlag = (cap_ & kSpaceFlag) != 0;
    const std::uint32_t at = (cap_ >> kLayerAtShift) & ((1u << kLayerAtBits) - 1);
    const std::uint32_t length = (cap_ >> kLayerLengthShift) & ((1u << kLayerLengthBits) - 1);
    // An empty layer name still has an offset and gives an empty view; a record without group 8
    // leaves nullopt.
    if (at) head.layer = std::string_view(static_cast<const char*>(p_) + at, length);
    return head;
}

const Tag* TagList::Peek(std::vector<Tag>& out, std::size_t& count) const {
    if (IsPacked()) return PeekPacked(out, count);
    if (!IsText()) {
        count = size_;
        return Tags();
    }
    SplitTagText(Text(), out);
    count = out.size();
    return out.data();
}

const Tag* TagList::PeekPacked(std::vector<Tag>& out, std::size_t& count) const {
    // The text is made in scratch and split: the list stays packed, and
    // several threads may peek at one drawing's records. Texts are then
    // pointed at the blob, where they last as a read record's do (a reader
    // may keep a layer's name while it peeks at other records); numbers are
    // kept in `out` past the tags.
    thread_local std::vector<char> text;
    thread_local RealTexts reals;
    const std::string_view blob = Packed();
    text.resize(PackedTextBound(blob));
    const std::size_t size = std::size_t(WritePackedText(blob, text.data(), reals) - text.data());
    SplitTagText(std::string_view(text.data(), size), out);
    count = out.size();
    PointTextsAtBlob(blob, std::span<Tag>(out.data(), count));
    // Rounds the text up to whole tags: with 16-byte tags, 100 bytes take 7 slots. This may move
    // the array, so `kept` is taken afterwards.
    out.resize(count + (size + sizeof(Tag) - 1) / sizeof(Tag));
    char* const kept = reinterpret_cast<char*>(out.data() + count);
    if (size) std::memcpy(kept, text.data(), size);
    const char* const begin = text.data();
    // Values still pointing into the scratch text are moved to the copy, as the next peek on this
    // thread overwrites the scratch. Those pointed at the blob lie outside the range and stay. The
    // end counts as inside, for an empty value there.
    for (std::size_t i = 0; i < count; ++i)
        if (out[i].ptr >= begin && out[i].ptr <= begin + size) out[i].ptr = kept + (out[i].ptr - begin);
    return out.data();
}

void TagList::SplitText() const {
    // Only the tags are made: a packed list's texts point at its blob (its
    // numbers' texts are kept), a read one's at the text.
    std::vector<Tag>& scratch = Scratch();
    if (IsPacked()) SplitPacked(Packed(), scratch);
    else SplitTagText(Text(), scratch);
    // A Tag has the same pointer and two 32-bit fields as the list, so it can carry the old form.
    // It must be filled before p_, size_ and cap_ are overwritten below.
    Tag origin;
    origin.ptr = static_cast<const char*>(p_);
    origin.len = size_;
    origin.code = static_cast<std::int32_t>(cap_);
    Tag* tags = Allocate(scratch.size() + 1) + 1;
    tags[-1] = origin;
    if (!scratch.empty()) std::memcpy(static_cast<void*>(tags), scratch.data(), scratch.size() * sizeof(Tag));
    p_ = tags;
    size_ = static_cast<std::uint32_t>(scratch.size());
    // The array is exactly full, so the first push_back goes through reserve and loses the origin
    // slot.
    cap_ = size_ | kOrigin;
}

bool TagList::Rejoin(std::vector<Tag>& room) {
    if (Unsplit() || !(cap_ & kOrigin)) return false;
    // Copied out because FreeTags below frees the slot along with the tags.
    const Tag origin = Tags()[-1];
    TagList before;
    before.p_ = const_cast<char*>(origin.ptr);
    before.size_ = origin.len;
    before.cap_ = static_cast<std::uint32_t>(origin.code);
    std::size_t n = 0;
    const Tag* was = before.Peek(room, n);
    bool same = n == size_;
    const Tag* now = Tags();
    // Compares the characters, not the pointers, so a value set again to the same text counts as
    // unchanged.
    for (std::size_t i = 0; same && i < n; ++i) same = was[i].code == now[i].code && was[i].value() == now[i].value();
    if (same) {
        // Pointers and iterators to the tags end here; the noted head and type number come back
        // with cap_.
        FreeTags();
        p_ = before.p_;
        size_ = before.size_;
        cap_ = before.cap_;
    }
    before.p_ = nullptr;   // it owns nothing either way
    before.size_ = before.cap_ = 0;
    return same;
}

bool TagList::Pack(PackedStore& store) {
    if (Unsplit()) return false;
    const std::optional<PackedBlob> blob = store.Pack(std::span<const Tag>(Tags(), size_));
    // On failure the list stays split as it was. The tags are freed only after this, since the
    // store reads them.
    if (!blob || blob->bytes.size() >= kPlain) return false;
    FreeTags();
    p_ = const_cast<char*>(blob->bytes.data());
    size_ = static_cast<std::uint32_t>(blob->bytes.size());
    cap_ = kPlain | kPackedAgain | blob->typeNumber;
    return true;
}

void TagList::Free() {
    if (!Unsplit() && p_) Release(Tags(), cap_ & kOrigin);
    p_ = nullptr;
    size_ = cap_ = 0;
}

// Leaves p_ dangling, so a caller other than the destructor must set all three words next.
void TagList::FreeTags() { Release(Tags(), cap_ & kOrigin); }

TagList::TagList(const TagList& o) {
    // An unsplit copy shares the text or blob, which neither list owns. A split one gets an array
    // of just its size without the origin slot, so the copy cannot Rejoin.
    if (o.Unsplit()) {
        p_ = o.p_;
        size_ = o.size_;
        cap_ = o.cap_;
        return;
    }
    p_ = Allocate(o.size_);
    if (o.size_) std::memcpy(p_, o.p_, o.size_ * sizeof(Tag));
    size_ = cap_ = o.size_;
}

TagList& TagList::operator=(const TagList& o) {
    if (this != &o) {
        // The copy is made first, so a failed allocation leaves this list unchanged.
        TagList copy(o);
        *this = std::move(copy);
    }
    return *this;
}

TagList& TagList::operator=(TagList&& o) noexcept {
    if (this != &o) {
        Free();
        p_ = o.p_;
        size_ = o.size_;
        cap_ = o.cap_;
        o.p_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    return *this;
}

void TagList::reserve(std::size_t n) {
    Split();
    if (n <= Cap()) return;
    // The capacity shares cap_ with the flags and must stay below the lowest of them, kOrigin
    // (2^29).
    if (n >= kOrigin) throw std::length_error("too many tags in one record");
    Tag* tags = Allocate(n);
    if (size_) std::memcpy(static_cast<void*>(tags), p_, size_ * sizeof(Tag));
    if (p_) Release(Tags(), cap_ & kOrigin);
    p_ = tags;
    // Written without kOrigin, as the new array has no slot before its tags and Release must free
    // it from its first tag.
    cap_ = static_cast<std::uint32_t>(n);
}

void TagList::resize(std::size_t n) {
    Split();
    if (n > Cap()) reserve(n);
    // Room past size_ is raw memory or holds tags cut off earlier, so each new slot is made
    // afresh.
    for (std::size_t i = size_; i < n; ++i) new (Tags() + i) Tag();
    size_ = static_cast<std::uint32_t>(n);
}

void TagList::push_back(const Tag& t) {
    const Tag copy = t;   // t may lie in this list
    Split();
    // An empty list grows to 4, 8, 16 tags; a record split into 7 gets room for 14.
    if (size_ == Cap()) reserve(std::max<std::size_t>(4, std::size_t(Cap()) * 2));
    Tags()[size_++] = copy;
}

Tag* TagList::InsertCopy(const Tag* pos, const Tag* from, std::size_t n) {
    Split();
    // Kept as an index, since reserve may move the array and leave `pos` pointing at freed memory.
    // `from` must lie outside this list for the same reason; insert and assign pass a copy.
    const std::size_t at = std::size_t(pos - Tags());
    if (size_ + n > Cap()) reserve(std::max<std::size_t>(size_ + n, std::size_t(Cap()) * 2));
    Tag* tags = Tags();
    if (n == 0) return tags + at;
    // Ranges may overlap, hence memmove. Inserting 2 tags at index 1 of 3 moves tags 1 and 2 to
    // places 3 and 4.
    std::memmove(static_cast<void*>(tags + at + n), tags + at, (size_ - at) * sizeof(Tag));
    std::memcpy(static_cast<void*>(tags + at), from, n * sizeof(Tag));
    size_ += static_cast<std::uint32_t>(n);
    return tags + at;
}

Tag* TagList::erase(const Tag* first, const Tag* last) {
    Split();
    Tag* tags = Tags();
    const std::size_t a = std::size_t(first - tags), b = std::size_t(last - tags);
    std::memmove(static_cast<void*>(tags + a), tags + b, (size_ - b) * sizeof(Tag));
    size_ -= static_cast<std::uint32_t>(b - a);
    // The place of the tag that followed the erased ones, or the new end. Capacity and origin slot
    // stay.
    return tags + a;
}

}  // namespace talvo::cad
