#include "cad/dxf/record.h"

namespace talvo::cad {

std::uint64_t ParseHandle(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e || e - b > 16) return 0;
    std::uint64_t h = 0;
    for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else return 0;
        h = (h << 4) | d;
    }
    return h;
}

std::uint64_t Record::Handle() const {
    const Tag* t = Find(5);
    if (!t) t = Find(105);
    return t ? ParseHandle(t->value()) : 0;
}

const Tag* Record::Find(int code) const {
    for (const Tag& t : tags) {
        if (t.code >= 1000) break;
        if (t.code == code) return &t;
    }
    return nullptr;
}

Tag* Record::Find(int code) {
    return const_cast<Tag*>(static_cast<const Record*>(this)->Find(code));
}

std::size_t Record::XDataStart() const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 1001) return i;
    return tags.size();
}

}  // namespace talvo::cad
