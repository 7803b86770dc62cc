// Field access on records and the canonical code order of each record type,
// which decides where a tag that a record lacks is put.

#include "cad/record_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/record_factory.h"
#include "common/text.h"

namespace talvo::cad {

namespace {

// One step of a canonical order: a group code, or a subclass marker (code
// 100 with its name; "*" matches any marker).
struct Step {
    int code;
    // Left null on a plain step, which then never matches a tag of code 100.
    const char* marker = nullptr;
};

using Order = std::vector<Step>;

// Thickness (39) is not here: each drawn type keeps it in its own subclass.
Order Head() {
    return {{0}, {5}, {102}, {330}, {360}, {100, "AcDbEntity"}, {67}, {410}, {8}, {6}, {347}, {38},
            {62}, {370}, {48}, {60}, {420}, {430}, {440}, {390}, {284}};
}

// The order is taken by value, so calls can be nested: the inner one returns a whole order that
// the outer one extends.
Order With(Order o, std::initializer_list<Step> tail) {
    o.insert(o.end(), tail);
    return o;
}

Order TableHead(const char* subclass, std::initializer_list<Step> tail) {
    Order o{{0}, {5}, {105}, {102}, {330}, {100, "AcDbSymbolTableRecord"}, {100, subclass}, {2}, {70}};
    o.insert(o.end(), tail);
    return o;
}

// The table is built once, on the first call, and its keys are views of string literals, so they
// stay valid. A type without an entry gets the common head alone, and a code outside that head
// then goes to the end of the record's own data.
const Order& OrderFor(std::string_view type) {
    static const std::unordered_map<std::string_view, Order> orders = [] {
        std::unordered_map<std::string_view, Order> m;
        const std::initializer_list<Step> textBody = {
            {100, "AcDbText"}, {39}, {10}, {20}, {30}, {40}, {1}, {50}, {41}, {51}, {7}, {71}, {72},
            {11}, {21}, {31}, {210}, {220}, {230}};
        m["LINE"] = With(Head(), {{100, "AcDbLine"}, {39}, {10}, {20}, {30}, {11}, {21}, {31}, {210}, {220}, {230}});
        m["CIRCLE"] = With(Head(), {{100, "AcDbCircle"}, {39}, {10}, {20}, {30}, {40}, {210}, {220}, {230}});
        m["ARC"] = With(Head(), {{100, "AcDbCircle"}, {39}, {10}, {20}, {30}, {40}, {210}, {220}, {230},
                                 {100, "AcDbArc"}, {50}, {51}});
        // The marker stands twice because group 73 follows a second marker of the same name.
        // InsertPosition searches forward only, so once it has passed a tag of the text body, the
        // next such marker matches the second step.
        m["TEXT"] = With(With(Head(), textBody), {{100, "AcDbText"}, {73}});
        m["ATTRIB"] = With(With(Head(), textBody), {{100, "AcDbAttribute"}, {280}, {2}, {70}, {73}, {74}});
        m["ATTDEF"] = With(With(Head(), textBody),
                           {{100, "AcDbAttributeDefinition"}, {280}, {3}, {2}, {70}, {73}, {74}});
        m["POINT"] = With(Head(), {{100, "AcDbPoint"}, {10}, {20}, {30}, {39}, {210}, {220}, {230}, {50}});
        m["SOLID"] = With(Head(), {{100, "AcDbTrace"}, {10}, {20}, {30}, {11}, {21}, {31}, {12}, {22}, {32},
                                   {13}, {23}, {33}, {39}, {210}, {220}, {230}});
        // The wildcard stands for a marker whose name varies with the kind of polyline. AcDbEntity
        // still finds its own step, since that one comes earlier.
        m["POLYLINE"] = With(Head(), {{100, "*"}, {66}, {10}, {20}, {30}, {39}, {70}, {40}, {41}, {71}, {72}, {73},
                                      {74}, {75}, {210}, {220}, {230}});
        m["VERTEX"] = With(Head(), {{100, "AcDbVertex"}, {100, "*"}, {10}, {20}, {30}, {40}, {41}, {42}, {70},
                                    {50}, {71}, {72}, {73}, {74}, {91}});
        m["LWPOLYLINE"] = With(Head(), {{100, "AcDbPolyline"}, {90}, {70}, {43}, {38}, {39}, {10}, {20}});
        m["INSERT"] = With(Head(), {{100, "AcDbBlockReference"}, {66}, {2}, {10}, {20}, {30}, {41}, {42},
                                    {43}, {50}, {70}, {71}, {44}, {45}, {210}, {220}, {230}});
        m["VIEWPORT"] = With(Head(), {{100, "AcDbViewport"}, {10}, {20}, {30}, {40}, {41}, {68}, {69}, {12},
                                      {22}, {13}, {23}, {14}, {24}, {15}, {25}, {16}, {26}, {36}, {17}, {27},
                                      {37}, {42}, {43}, {44}, {45}, {50}, {51}, {72}, {90}});
        m["LAYER"] = TableHead("AcDbLayerTableRecord", {{62}, {420}, {6}, {290}, {370}, {390}, {347}, {348}});
        m["STYLE"] = TableHead("AcDbTextStyleTableRecord", {{40}, {41}, {50}, {71}, {42}, {3}, {4}});
        return m;
    }();
    static const Order head = Head();
    auto it = orders.find(type);
    return it == orders.end() ? head : it->second;
}

// A marker step compares names as well as codes, so two subclass markers of one record get
// different ranks. Blanks around the name in the file don't count.
bool Matches(const Step& s, const Tag& t) {
    if (s.code != t.code) return false;
    if (!s.marker) return t.code != 100;
    const std::string_view m = s.marker;
    return m == "*" || TrimBlanks(t.value()) == m;
}

// End of the record's own data: before XData and embedded objects (101).
std::size_t OwnEnd(const Record& r) {
    for (std::size_t i = 0; i < r.tags.size(); ++i)
        if (r.tags[i].code == 1001 || r.tags[i].code == 101) return i;
    return r.tags.size();
}

// Returns the size of the whole list when the code is absent, not the end of the own data, so
// callers test the result against tags.size(). A tag of the same code behind that end is not
// found.
std::size_t IndexOf(const Record& r, int code) {
    const std::size_t end = OwnEnd(r);
    for (std::size_t i = 0; i < end; ++i)
        if (r.tags[i].code == code) return i;
    return r.tags.size();
}

}  // namespace

// The result is a view into the caller's text, so it lives no longer than that text. Text of
// blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string FormatReal(double value) {
    RealText text;
    return std::string(FormatRealInto(text, value));
}

std::string FormatInt(long long value) { return std::to_string(value); }

std::string FormatHandle(std::uint64_t handle) {
    // Upper-case hexadecimal; to_chars, since every new entity formats two.
    char buf[24];
    // A 64-bit value has at most 16 hexadecimal digits, so the buffer cannot overflow and the
    // error code needs no check. The value 255 gives "FF", and 0 gives "0".
    const auto res = std::to_chars(buf, buf + sizeof buf, handle, 16);
    for (char* c = buf; c != res.ptr; ++c) *c = common::ToUpperAscii(*c);
    return std::string(buf, res.ptr);
}

std::optional<double> ParseReal(std::string_view text) {
    // Nearly every number of a drawing is a plain decimal, read for a
    // fraction of what from_chars costs, and bit for bit the same.
    if (const std::optional<double> plain = ReadPlainDecimal(text)) return plain;
    text = TrimBlanks(text);
    // from_chars accepts a leading minus but no plus, so "+2.5" would fail without this.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "1.5x" stops at the x and counts as no number, not as 1.5.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;   // "nan" and "inf" are no coordinates
    return v;
}

std::optional<long long> ParseInt(std::string_view text) {
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // Text such as "1.0" stops at the point and goes on to be read as a real below. So does a
    // number too large for long long, which the limit there then turns away.
    if (!t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size()) return v;
    auto real = ParseReal(text);
    // The limit lies just below the largest long long, about 9.22e18, so the rounding cannot
    // overflow. Halves round away from zero: "2.5" reads as 3 and "-2.5" as -3.
    if (!real || std::fabs(*real) > 9e18) return std::nullopt;
    return static_cast<long long>(std::llround(*real));
}

// A tag whose text is no number reads like an absent one, so the overload with a fallback returns
// the fallback in both cases.
std::optional<double> FieldReal(const Record& r, int code) {
    const Tag* t = r.Find(code);
    return t ? ParseReal(t->value()) : std::nullopt;
}

double FieldReal(const Record& r, int code, double fallback) {
    return FieldReal(r, code).value_or(fallback);
}

std::optional<long long> FieldInt(const Record& r, int code) {
    const Tag* t = r.Find(code);
    return t ? ParseInt(t->value()) : std::nullopt;
}

long long FieldInt(const Record& r, int code, long long fallback) {
    return FieldInt(r, code).value_or(fallback);
}

std::optional<std::string_view> FieldText(const Record& r, int code) {
    // A layer is read of nearly every record a pass turns away: one still
    // as read answers from what the reader noted, or from its text, rather
    // than be split into tags it would then hold for good.
    if (code == 8 && r.tags.Unsplit()) {
        const TagList::Head head = r.tags.NotedHead();
        if (head.noted) return head.layer;
        if (r.tags.IsText()) return FindTagText(r.tags.Text(), 8);
    }
    const Tag* t = r.Find(code);
    if (!t) return std::nullopt;
    return t->value();
}

bool InPaperSpace(const Record& r) {
    if (!r.tags.Unsplit()) return FieldInt(r, 67, 0) == 1;
    const TagList::Head head = r.tags.NotedHead();
    // Only the absence of the group is settled by the note. When the group is there its value
    // still has to be read, since a 0 means model space.
    if (head.noted && !head.hasSpaceFlag) return false;
    ValueRoom room;
    const std::optional<std::string_view> v = r.tags.FindUnsplit(67, room);
    return v && ParseInt(*v).value_or(0) == 1;
}

std::optional<Point3> FieldPoint(const Record& r, int code) {
    return FieldPoint(std::span<const Tag>(r.tags.data(), r.tags.size()), code);
}

// An unreadable x gives nullopt just as an absent one does, while an unreadable y or z counts as
// 0.
std::optional<Point3> FieldPoint(std::span<const Tag> tags, int code) {
    const Tag* t = FindTag(tags, code);
    if (!t) return std::nullopt;
    auto x = ParseReal(t->value());
    if (!x) return std::nullopt;
    // y and z nearly always follow x; look further only when they do not.
    const Tag* end = tags.data() + tags.size();
    auto coordinate = [&](int offset, int c) {
        const Tag* n = t + offset;
        // For code 10 the next tag should be 20 and the one after it 30. Taking neighbours first
        // also keeps y and z with their own x where the codes repeat. The search is for other
        // layouts, such as 10, 30, 20.
        if (n < end && n->code == c) return ParseReal(n->value()).value_or(0.0);
        const Tag* found = FindTag(tags, c);
        return found ? ParseReal(found->value()).value_or(0.0) : 0.0;
    };
    return Point3{*x, coordinate(1, code + 10), coordinate(2, code + 20)};
}

// Walks the tags and the order side by side and returns the index of the first tag ranked behind
// the new code. For a LINE with tags 0, 5, 100 AcDbEntity, 8, 100 AcDbLine, code 62 has rank 12.
// The tags from 5 on rank 1, 5, 8 and 21, so the answer is 4, between the layer and the AcDbLine
// marker.
std::size_t InsertPosition(const Record& r, int code) {
    const Order& order = OrderFor(r.Type());
    const std::size_t end = OwnEnd(r);
    std::size_t target = order.size();
    for (std::size_t j = 0; j < order.size(); ++j)
        if (order[j].code == code && !order[j].marker) {
            target = j;
            break;
        }
    if (target == order.size()) return end;
    std::size_t cur = 0;
    // Starts at 1, so nothing is placed before the tag that opens the record.
    for (std::size_t i = 1; i < end; ++i) {
        // A tag with no step from here on keeps the rank of the tag before it, so unknown tags
        // stay with what they follow. Ranks never fall: the 102 that closes a group after a 330
        // keeps the rank of the 330.
        std::size_t rank = cur;
        for (std::size_t j = cur; j < order.size(); ++j)
            if (Matches(order[j], r.tags[i])) {
                rank = j;
                break;
            }
        cur = rank;
        if (rank > target) return i;
    }
    return end;
}

bool SetFieldText(Drawing& d, Record& r, int code, std::string_view value) {
    const std::size_t i = IndexOf(r, code);
    if (i < r.tags.size()) {
        if (r.tags[i].value() == value) return false;
        r.tags[i] = Tag(code, d.Keep(value));
        return true;
    }
    // An index, unlike an iterator, stays good when the reserve below moves the array.
    const std::size_t at = InsertPosition(r, code);
    // Room for the one tag: a record gains a field now and then, and a
    // doubled array would stay half empty for good.
    r.tags.reserve(r.tags.size() + 1);
    r.tags.insert(r.tags.begin() + std::ptrdiff_t(at), Tag(code, d.Keep(value)));
    return true;
}

bool SetFieldReal(Drawing& d, Record& r, int code, double value) {
    const std::size_t i = IndexOf(r, code);
    // Numbers are compared, not texts, so a held "1.50" stays when 1.5 is written. Text that is no
    // number equals nothing and is replaced.
    if (i < r.tags.size() && ParseReal(r.tags[i].value()) == value) return false;
    RealText text;
    return SetFieldText(d, r, code, FormatRealInto(text, value));
}

bool SetFieldInt(Drawing& d, Record& r, int code, long long value) {
    const std::size_t i = IndexOf(r, code);
    if (i < r.tags.size() && ParseInt(r.tags[i].value()) == value) return false;
    return SetFieldText(d, r, code, FormatInt(value));
}

// Each result goes into its own variable because a chain of || would stop at the first change and
// leave the other coordinates unwritten.
bool SetFieldPoint(Drawing& d, Record& r, int code, const Point3& p) {
    const bool x = SetFieldReal(d, r, code, p.x);
    const bool y = SetFieldReal(d, r, code + 10, p.y);
    const bool z = SetFieldReal(d, r, code + 20, p.z);
    return x || y || z;
}

bool SameTagValue(const Tag& held, const Tag& written) {
    if (held.code != written.code) return false;
    if (held.value() == written.value()) return true;
    switch (KindOfCode(held.code)) {
    case TagKind::Double: {
        const std::optional<double> v = ParseReal(held.value());
        // The test of v keeps two unreadable texts from counting as equal, since two empty
        // optionals compare equal. "1.0" and "1" do match.
        return v && v == ParseReal(written.value());
    }
    case TagKind::Int: {
        const std::optional<long long> v = ParseInt(held.value());
        return v && v == ParseInt(written.value());
    }
    default: return false;
    }
}

void RemoveField(Record& r, int code) {
    const std::size_t end = OwnEnd(r);
    std::size_t w = 0;
    // Kept tags move down in place, and w never passes i, so no unread tag is overwritten. The
    // first tag stays whatever its code, as does all from the end of the own data on. Removing 8
    // from 0, 8, 62, 8 leaves 0, 62.
    for (std::size_t i = 0; i < r.tags.size(); ++i)
        if (i >= end || r.tags[i].code != code || i == 0) r.tags[w++] = r.tags[i];
    r.tags.resize(w);
}

}  // namespace talvo::cad
