#pragma once
// The tags of one record. A record read from a file holds only where its
// text lies in the file (a drawing of a million records would otherwise keep
// some twenty million tags): the tags are split out of that text the first
// time anything asks for them, and a save writes untouched records from the
// text as it stands. A record the program made by the batch may be held
// packed (cad/dxf/packed_record.h): its text is made the first time
// anything asks for its text or tags, and a save writes it from the packed
// form. Split tags keep where they were split from: once a command is over
// (Rejoin) tags only read go back there. Apart from that it behaves as a
// vector of tags.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/dxf/packed_record.h"
#include "cad/dxf/tag.h"

namespace talvo::cad {

class TagList {
public:
    using value_type = Tag;
    using size_type = std::size_t;
    using iterator = Tag*;
    using const_iterator = const Tag*;

    TagList() = default;
    TagList(std::initializer_list<Tag> tags) { assign(tags.begin(), tags.end()); }
    TagList(const TagList& o);
    TagList(TagList&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) {
        o.p_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    TagList& operator=(const TagList& o);
    TagList& operator=(TagList&& o) noexcept;
    TagList& operator=(std::initializer_list<Tag> tags) { assign(tags.begin(), tags.end()); return *this; }
    TagList& operator=(const std::vector<Tag>& tags) { assign(tags.begin(), tags.end()); return *this; }
    // Inline: a batch makes a record by the million, its list moved a few
    // times on the way, and a moved-from or packed list holds nothing.
    ~TagList() {
        if (cap_ != 0 && !Unsplit()) FreeTags();
    }
    operator std::vector<Tag>() const { return std::vector<Tag>(begin(), end()); }

    // The tags of a record as read: `text` (which must outlive the list)
    // runs from its code 0 line to the end of its last value line. Plain
    // text is what the writer would write for these tags, so a save may copy
    // it as it stands. Text too long to keep this way is split at once.
    static TagList FromText(const char* text, std::size_t size, bool plain);
    // The tags of a packed record (see PackedStore), whose blob must
    // outlive the list.
    static TagList FromPacked(std::string_view blob, std::uint32_t typeNumber) {
        if (blob.size() >= kPlain) TooLong();
        TagList list;
        list.p_ = const_cast<char*>(blob.data());
        list.size_ = static_cast<std::uint32_t>(blob.size());
        list.cap_ = kPlain | typeNumber;
        return list;
    }
    // Whether the tags are still only the text read; that text; whether it is plain.
    bool IsText() const { return (cap_ & kText) != 0; }
    std::string_view Text() const { return IsText() ? std::string_view(static_cast<const char*>(p_), size_) : std::string_view{}; }
    bool PlainText() const { return (cap_ & kPlain) != 0; }
    // Whether the tags are still packed; the blob.
    bool IsPacked() const { return (cap_ & (kText | kPlain)) == kPlain; }
    // Packed as made, not packed again by Pack after being split.
    bool MadeAsPacked() const { return IsPacked() && !(cap_ & kPackedAgain); }
    std::string_view Packed() const { return IsPacked() ? std::string_view(static_cast<const char*>(p_), size_) : std::string_view{}; }
    // Whether the tags are not split yet (text or packed).
    bool Unsplit() const { return cap_ >= kPlain; }
    // For a list not split yet: the value of the first tag of `code` before
    // the XData, as Record::Find would find it; a packed number is
    // formatted into `room`. For a split list: nullopt.
    std::optional<std::string_view> FindUnsplit(int code, ValueRoom& room) const;
    // The number FirstValue keeps for a record type (0: not a common one).
    static std::uint32_t CommonTypeNumber(std::string_view type);
    // The first tag's value, without splitting the rest (a record's type).
    // Text that starts with a common type keeps which one, so that a walk
    // over many records for their types does not read each one's text.
    std::string_view FirstValue() const;
    // What a selection filter asks of nearly every record, noted by the
    // reader from the tags it split anyway (NoteHead), so that a filter
    // need not search the text: the first group 8 before the XData, and
    // whether a group 67 stands there. `noted` is false for a split list,
    // or one whose layer did not fit the room for it. A packed list answers
    // from its shape.
    struct Head {
        bool noted = false;
        std::optional<std::string_view> layer;
        bool hasSpaceFlag = false;
    };
    Head NotedHead() const;
    // `tags` must be this text's tags as split; for a list that is not text it does nothing.
    void NoteHead(std::span<const Tag> tags);
    // Split tags that still say what the text or blob they were split from
    // says go back to that form (the list then is as before it was split);
    // `room` is scratch. Whether they did.
    bool Rejoin(std::vector<Tag>& room);
    // Split tags that did not go back are packed anew in `store` when their
    // text can be (see PackedStore::Pack). Whether they were.
    bool Pack(PackedStore& store);
    // The tags, split into `out` when they are still text or packed (the
    // list stays as it is); otherwise `out` is left alone and the list's own
    // tags returned. Texts last as long as the drawing; a packed list's
    // numbers are made in `out` and last until `out` is used again.
    const Tag* Peek(std::vector<Tag>& out, std::size_t& count) const;

    std::size_t size() const { Split(); return size_; }
    bool empty() const { return size() == 0; }
    Tag* data() { Split(); return Tags(); }
    const Tag* data() const { Split(); return Tags(); }
    Tag* begin() { return data(); }
    Tag* end() { return data() + size_; }
    const Tag* begin() const { return data(); }
    const Tag* end() const { return data() + size_; }
    Tag& operator[](std::size_t i) { return data()[i]; }
    const Tag& operator[](std::size_t i) const { return data()[i]; }
    Tag& front() { return data()[0]; }
    Tag& back() { return data()[size_ - 1]; }
    const Tag& front() const { return data()[0]; }
    const Tag& back() const { return data()[size_ - 1]; }

    void reserve(std::size_t n);
    void clear() {
        Split();
        size_ = 0;
    }
    void resize(std::size_t n);
    void push_back(const Tag& t);
    void pop_back() { Split(); --size_; }
    template <class... A>
    Tag& emplace_back(A&&... args) {
        push_back(Tag(std::forward<A>(args)...));
        return back();
    }
    Tag* insert(const Tag* pos, const Tag& t) { return insert(pos, &t, &t + 1); }
    Tag* insert(const Tag* pos, std::initializer_list<Tag> tags) { return insert(pos, tags.begin(), tags.end()); }
    template <class It>
    Tag* insert(const Tag* pos, It first, It last) {
        // Copied first: the range may lie in this very list.
        const std::vector<Tag> copy(first, last);
        return InsertCopy(pos, copy.data(), copy.size());
    }
    Tag* erase(const Tag* first, const Tag* last);
    Tag* erase(const Tag* pos) { return erase(pos, pos + 1); }
    template <class It>
    void assign(It first, It last) {
        const std::vector<Tag> copy(first, last);
        clear();
        InsertCopy(end(), copy.data(), copy.size());
    }

private:
    static constexpr std::uint32_t kText = 0x80000000u;
    static constexpr std::uint32_t kPlain = 0x40000000u;
    // Split: the text or blob split from is kept in the slot before the
    // tags (as this list's three words were), for Unsplit.
    static constexpr std::uint32_t kOrigin = 0x20000000u;
    // Packed: by Pack.
    static constexpr std::uint32_t kPackedAgain = 1u << 8;
    // kPlain alone: packed; the blob at p_ (size_ bytes), the type's number below.
    // While text, below the two flags: the number of its common type (or
    // 0), then the head NoteHead noted: the layer value's offset in the
    // text (0: no group 8) and its length, and whether a group 67 is there.
    static constexpr std::uint32_t kTypeMask = 0xFFu;
    static constexpr std::uint32_t kHeadNoted = 1u << 8;
    static constexpr std::uint32_t kSpaceFlag = 1u << 9;
    static constexpr int kLayerAtShift = 10, kLayerAtBits = 12;
    static constexpr int kLayerLengthShift = 22, kLayerLengthBits = 8;

    Tag* Tags() const { return static_cast<Tag*>(p_); }
    std::uint32_t Cap() const { return cap_ & ~kOrigin; }
    void Split() const {
        if (Unsplit()) SplitText();
    }
    void SplitText() const;
    // Packed to text (kept by the blob's store).
    void Unpack() const;
    const Tag* PeekPacked(std::vector<Tag>& out, std::size_t& count) const;
    void SetHead(std::size_t layerAt, std::size_t layerLength, bool spaceFlag) const;
    void Free();
    void FreeTags();   // the tags' own array
    [[noreturn]] static void TooLong();
    Tag* InsertCopy(const Tag* pos, const Tag* from, std::size_t n);

    // Either the tags (size_ of them, room for cap_) or, while kText is set
    // in cap_, the record's text (size_ bytes) and the flags above.
    mutable void* p_ = nullptr;
    mutable std::uint32_t size_ = 0;
    mutable std::uint32_t cap_ = 0;
};

}  // namespace talvo::cad
