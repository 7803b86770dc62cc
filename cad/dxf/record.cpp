#include "cad/dxf/record.h"

#include <charconv>

#include "common/text.h"

namespace talvo::cad {

std::uint64_t ParseHandle(std::string_view text) {
    text = common::TrimBlanksAndTabs(text);
    if (text.empty() || text.size() > 16) return 0;
    std::uint64_t h = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, h, 16);
    return ec == std::errc() && stop == end ? h : 0;
}

std::uint64_t Record::Handle() const {
    if (tags.Unsplit()) {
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

const Tag* FindTag(std::span<const Tag> tags, int code) {
    for (const Tag& t : tags) {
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
