#include "cad/record_factory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "cad/cad_errors.h"
#include "cad/record_fields.h"

namespace talvo::cad {

bool HasSubclassMarkers(const Drawing& d) { return d.version != DxfVersion::R12; }

bool UsesHandles(const Drawing& d) {
    if (d.version != DxfVersion::R12) return true;
    // R12 files carry handles only when $HANDLING is on.
    const std::string_view handling = d.HeaderString("$HANDLING");
    if (!handling.empty()) return ParseInt(handling).value_or(0) != 0;
    return d.HasHeaderVar("$HANDSEED");
}

std::uint64_t BlockRecordHandle(Drawing& d, std::string_view blockName) {
    const Table* t = d.FindTable("BLOCK_RECORD");
    const Record* e = t ? FindTableEntry(*t, blockName) : nullptr;
    return e ? e->Handle() : 0;
}

const Record* FindTableEntry(const Table& table, std::string_view name) {
    for (const auto& e : table.entries) {
        if (e->erased) continue;
        const Tag* n = e->Find(2);
        if (n && SameName(TrimBlanks(n->value()), name)) return e.get();
    }
    return nullptr;
}

Record* FindTableEntry(Table& table, std::string_view name) {
    return const_cast<Record*>(FindTableEntry(std::as_const(table), name));
}

void CheckSymbolName(std::string_view name, const char* what) {
    if (TrimBlanks(name).empty()) throw InvalidInput(std::string("an empty ") + what + " name");
    if (name.find_first_of("<>/\\\":;?*|=`\r\n") != std::string_view::npos)
        throw InvalidInput(std::string("the ") + what + " name '" + std::string(name) + "' holds a character names cannot have");
}

void AppendText(Drawing& d, Record& r, int code, std::string_view value) {
    r.tags.emplace_back(code, d.Keep(value));
}
std::string_view FormatRealInto(RealText& buffer, double value) {
    if (!std::isfinite(value)) throw InvalidInput("a number that is not finite cannot be stored");
    if (value == 0) return "0.0";   // also turns -0 into 0
    char* const b = buffer.text;
    // Room kept for ".0"; the shortest text of a double has at most 24 characters.
    const auto res = std::to_chars(b, b + sizeof buffer.text - 2, value);
    char* end = res.ptr;
    if (std::string_view(b, std::size_t(end - b)).find_first_of(".e") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return std::string_view(b, std::size_t(end - b));
}

void AppendReal(Drawing& d, Record& r, int code, double value) {
    RealText text;
    AppendText(d, r, code, FormatRealInto(text, value));
}
void AppendInt(Drawing& d, Record& r, int code, long long value) { AppendText(d, r, code, FormatInt(value)); }
void AppendPoint(Drawing& d, Record& r, int code, double x, double y, double z) {
    AppendReal(d, r, code, x);
    AppendReal(d, r, code + 10, y);
    AppendReal(d, r, code + 20, z);
}
void AppendHandle(Drawing& d, Record& r, int code, std::uint64_t handle) {
    AppendText(d, r, code, FormatHandle(handle));
}

void AppendSubclass(Drawing& d, Record& r, std::string_view subclass) {
    if (HasSubclassMarkers(d)) AppendText(d, r, 100, subclass);
}

Record NewEntityHead(Drawing& d, std::string_view type, std::uint64_t owner, std::string_view layer,
                     bool paperSpace) {
    Record r;
    AppendText(d, r, 0, type);
    if (UsesHandles(d)) AppendHandle(d, r, 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendHandle(d, r, 330, owner);
        AppendText(d, r, 100, "AcDbEntity");
    }
    if (paperSpace) AppendInt(d, r, 67, 1);
    AppendText(d, r, 8, layer.empty() ? std::string_view("0") : layer);
    return r;
}

Table& EnsureTable(Drawing& d, std::string_view name) {
    if (Table* t = d.FindTable(name)) return *t;
    if (!d.hasTables) {
        d.hasTables = true;
        auto& order = d.sectionOrder;
        auto at = std::find_if(order.begin(), order.end(),
                               [](const std::string& s) { return s == "BLOCKS" || s == "ENTITIES" || s == "OBJECTS"; });
        order.insert(at, "TABLES");
    }
    Table t;
    AppendText(d, t.head, 0, "TABLE");
    AppendText(d, t.head, 2, name);
    if (UsesHandles(d)) AppendHandle(d, t.head, 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendText(d, t.head, 330, "0");
        AppendText(d, t.head, 100, "AcDbSymbolTable");
    }
    AppendInt(d, t.head, 70, 0);
    AppendText(d, t.end, 0, "ENDTAB");
    d.tables.push_back(std::move(t));
    return d.tables.back();
}

Record NewTableEntry(Drawing& d, Table& table, std::string_view type, std::string_view subclass,
                     std::string_view name) {
    Record r;
    AppendText(d, r, 0, type);
    if (UsesHandles(d)) AppendHandle(d, r, type == "DIMSTYLE" ? 105 : 5, d.NewHandle());
    if (HasSubclassMarkers(d)) {
        AppendHandle(d, r, 330, table.head.Handle());
        AppendText(d, r, 100, "AcDbSymbolTableRecord");
        AppendText(d, r, 100, subclass);
    }
    AppendText(d, r, 2, name);
    AppendInt(d, r, 70, 0);
    return r;
}

void UpdateTableCount(Drawing& d, Table& table) {
    long long live = 0;
    for (const auto& e : table.entries)
        if (!e->erased) ++live;
    if (FieldInt(table.head, 70, 0) < live) SetFieldInt(d, table.head, 70, live);
}

}  // namespace talvo::cad
