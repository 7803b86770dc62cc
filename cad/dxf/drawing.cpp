/*
 * Finds and edits the named parts of a drawing and hands out its handles. The header is one flat
 * list of tags, so a variable's values run from its name tag to the next code 9, and lookups from
 * the class go through a member FindVar that remembers recent positions. New handles come from
 * nextHandle, which SyncHandleSeed raises above the handles in use and mirrors in $HANDSEED. The
 * split methods walk the records to have their tags ready before threads read them, and
 * SettleRecords makes the same walk to undo that.
 */
#include "cad/dxf/drawing.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "cad/cad_errors.h"

namespace talvo::cad {

namespace {

struct VersionName {
    DxfVersion version;
    std::string_view text;
    int number;
};
// Must stay in ascending order of number: ParseAcadVer keeps the last entry that is not above the
// number it read.
constexpr VersionName kVersions[] = {
    {DxfVersion::R12, "AC1009", 1009},   {DxfVersion::R2000, "AC1015", 1015},
    {DxfVersion::R2004, "AC1018", 1018}, {DxfVersion::R2007, "AC1021", 1021},
    {DxfVersion::R2010, "AC1024", 1024}, {DxfVersion::R2013, "AC1027", 1027},
    {DxfVersion::R2018, "AC1032", 1032},
};

using common::TrimBlanksAndTabs;

// Position of (9, name) in the flat header, or header.size().
std::size_t FindVar(const std::vector<Tag>& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].code == 9 && SameName(TrimBlanksAndTabs(header[i].value()), name)) return i;
    return header.size();
}

// End of the values of the variable whose (9, name) tag is at i.
std::size_t VarEnd(const std::vector<Tag>& header, std::size_t i) {
    // A 999 comment among the values counts as part of them, which is why HeaderString skips that
    // code.
    std::size_t e = i + 1;
    while (e < header.size() && header[e].code != 9) ++e;
    return e;
}

// An erased record hides its subrecords too; under a live record, each erased subrecord is passed
// over by itself.
void Raise(std::uint64_t& top, const Record& r) {
    if (r.erased) return;
    top = std::max(top, r.Handle());
    for (const Record& s : r.subs)
        if (!s.erased) top = std::max(top, s.Handle());
}

}  // namespace

std::string_view AcadVerText(DxfVersion v) {
    for (const auto& n : kVersions)
        if (n.version == v) return n.text;
    return "AC1027";
}

DxfVersion ParseAcadVer(std::string_view acadver) {
    acadver = TrimBlanksAndTabs(acadver);
    if (acadver.size() < 3 || !common::StartsWithNoCase(acadver, "AC"))
        return DxfVersion::R12;
    int number = 0;
    // At most six digits are read, so the number cannot overflow. "AC1022" gives 1022, and the
    // last entry not above it is 1021, R2007; a number below 1009 stays R12.
    for (std::size_t i = 2; i < acadver.size() && i < 8; ++i) {
        if (acadver[i] < '0' || acadver[i] > '9') return DxfVersion::R12;
        number = number * 10 + (acadver[i] - '0');
    }
    DxfVersion found = DxfVersion::R12;
    for (const auto& n : kVersions)
        if (number >= n.number) found = n.version;
    return found;
}

std::string_view Table::Name() const {
    const Tag* t = head.Find(2);
    return t ? TrimBlanksAndTabs(t->value()) : std::string_view{};
}

std::string_view Block::Name() const {
    const Tag* t = begin.Find(2);
    return t ? TrimBlanksAndTabs(t->value()) : std::string_view{};
}

// A remembered spot is only a hint. The header may have been edited in place with its storage and
// size unchanged, so the tag at the spot must still be a code 9 with this name. Even a const
// lookup may write the spots, so threads must not look up variables side by side.
std::size_t Drawing::FindVar(std::string_view name) const {
    for (const VarSpot& v : varSpots_)
        if (v.data == header.data() && v.size == header.size() && v.at < header.size() && SameName(v.name, name) &&
            header[v.at].code == 9 && SameName(TrimBlanksAndTabs(header[v.at].value()), name))
            return v.at;
    const std::size_t at = talvo::cad::FindVar(header, name);
    if (at < header.size()) {
        // Spots are reused in turn, the fifth find replacing the first. Absent names are not
        // remembered and scan the whole header each time.
        VarSpot& v = varSpots_[nextSpot_++ % std::size(varSpots_)];
        v = VarSpot{std::string(name), at, header.data(), header.size()};
    }
    return at;
}

// The span points into the header and is invalid once the header grows or is rearranged. It is
// also empty for a variable that has no values; HasHeaderVar tells the two apart.
std::span<Tag> Drawing::FindHeaderVar(std::string_view name) {
    const std::size_t i = FindVar(name);
    if (i == header.size()) return {};
    return std::span<Tag>(header.data() + i + 1, VarEnd(header, i) - i - 1);
}

std::span<const Tag> Drawing::FindHeaderVar(std::string_view name) const {
    const std::size_t i = FindVar(name);
    if (i == header.size()) return {};
    return std::span<const Tag>(header.data() + i + 1, VarEnd(header, i) - i - 1);
}

bool Drawing::HasHeaderVar(std::string_view name) const {
    return FindVar(name) != header.size();
}

std::string_view Drawing::HeaderString(std::string_view name) const {
    for (const Tag& t : FindHeaderVar(name))
        if (t.code != 999) return t.value();
    return {};
}

void Drawing::SetHeaderVar(std::string_view name, const std::vector<Tag>& values) {
    const std::size_t i = FindVar(name);
    if (i == header.size()) {
        header.emplace_back(9, Keep(name));
        header.insert(header.end(), values.begin(), values.end());
    } else {
        // Only the tags after the name are replaced, so the variable keeps its place in the
        // header; comments among its old values go with them.
        const std::size_t e = VarEnd(header, i);
        header.erase(header.begin() + std::ptrdiff_t(i + 1), header.begin() + std::ptrdiff_t(e));
        header.insert(header.begin() + std::ptrdiff_t(i + 1), values.begin(), values.end());
    }
    hasHeader = true;
}

const Table* Drawing::FindTable(std::string_view name) const {
    for (const Table& t : tables)
        if (SameName(t.Name(), name)) return &t;
    return nullptr;
}

Table* Drawing::FindTable(std::string_view name) {
    return const_cast<Table*>(std::as_const(*this).FindTable(name));
}

// Erased blocks are passed over, so a live block of the same name further on is still found.
const Block* Drawing::FindBlock(std::string_view name) const {
    for (const auto& b : blocks)
        if (!b->begin.erased && SameName(b->Name(), name)) return b.get();
    return nullptr;
}

Block* Drawing::FindBlock(std::string_view name) {
    return const_cast<Block*>(std::as_const(*this).FindBlock(name));
}

std::uint64_t Drawing::NewHandle() {
    // A seed at the end of the handle range would wrap round onto handles in
    // use (0 means "no handle"): start again above the largest one in use.
    constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
    if (nextHandle == 0 || nextHandle == kLast) {
        const std::uint64_t top = MaxHandleInUse();
        // The new handle must stay below kLast, or the increment on return would wrap to 0. With
        // 2F as the largest in use, nextHandle becomes 30, which is returned, and 31 is left for
        // the next call.
        if (top >= kLast - 1) throw InvalidInput("the drawing has no free handle left for a new entity");
        nextHandle = top + 1;
        char text[24];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(nextHandle));
        if (HasHeaderVar("$HANDSEED")) SetHeaderVar("$HANDSEED", {Tag(5, Keep(text))});
    }
    // On the usual path nothing checks that the handle is free; that rests on nextHandle having
    // been kept above the handles in use.
    return nextHandle++;
}

std::uint64_t Drawing::MaxHandleInUse() const {
    std::uint64_t top = 0;
    for (const Table& t : tables) {
        Raise(top, t.head);
        for (const auto& e : t.entries) Raise(top, *e);
    }
    for (const auto& b : blocks) {
        // An erased block is not written, so the entities in it do not count either, even those
        // not flagged themselves.
        if (b->begin.erased) continue;
        Raise(top, b->begin);
        for (const auto& e : b->entities) Raise(top, *e);
        Raise(top, b->end);
    }
    for (const auto& e : entities) Raise(top, *e);
    for (const auto& o : objects) Raise(top, *o);
    return top;
}

namespace {

// Called for its side effect: asking for the data makes a record split its tags, so the result is
// dropped.
void SplitRecord(const Record& r) {
    (void)r.tags.data();
    for (const Record& s : r.subs) (void)s.tags.data();
}

}  // namespace

SharedRecordsSplit Drawing::SplitSharedRecords() const {
    for (const Table& t : tables) {
        SplitRecord(t.head);
        for (const auto& e : t.entries)
            if (e) SplitRecord(*e);
        SplitRecord(t.end);
    }
    for (const auto& b : blocks) {
        if (!b) continue;
        SplitRecord(b->begin);
        for (const auto& e : b->entities)
            if (e) SplitRecord(*e);
        SplitRecord(b->end);
    }
    // Only Drawing can construct this, so holding one shows that the walk was made. It refers to
    // this drawing, which must outlive it.
    return SharedRecordsSplit(*this);
}

void Drawing::SplitEveryRecord() const {
    SplitSharedRecords();
    // Unlike the table entries and block entities above, these pointers are not tested and must
    // not be null.
    for (const auto& e : entities) SplitRecord(*e);
    for (const auto& o : objects) SplitRecord(*o);
}

void Drawing::SettleRecords() {
    // Packed() makes the store if there is none yet; that store and one scratch vector serve every
    // record.
    PackedStore& store = Packed();
    std::vector<Tag> room;
    for (Table& t : tables) {
        t.head.Settle(store, room);
        for (auto& e : t.entries) e->Settle(store, room);
        t.end.Settle(store, room);
    }
    for (auto& b : blocks) {
        b->begin.Settle(store, room);
        for (auto& e : b->entities) e->Settle(store, room);
        b->end.Settle(store, room);
    }
    for (auto& e : entities) e->Settle(store, room);
    for (auto& o : objects) o->Settle(store, room);
}

void Drawing::SyncHandleSeed() {
    const std::uint64_t top = MaxHandleInUse();
    // The seed is never lowered: with 2F as the largest handle, a nextHandle of 40 stays, while 4F
    // raises it to 50.
    nextHandle = std::max({nextHandle, top + 1, std::uint64_t{1}});
    if (!HasHeaderVar("$HANDSEED") && top == 0) return;   // a drawing without handles
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(nextHandle));
    // The digits stand in a local buffer, so Keep must copy them into the pool before a tag refers
    // to them.
    SetHeaderVar("$HANDSEED", {Tag(5, Keep(text))});
}

}  // namespace talvo::cad
