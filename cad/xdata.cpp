// XData groups and XRecord data: parsing tags into (codes, values) and back.

#include "cad/xdata.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "cad/cad_doc.h"
#include "cad/cad_errors.h"
#include "cad/found_entries.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"

namespace talvo::cad {

namespace {

std::string PointText(const Point3& p) {
    return FormatReal(p.x) + "," + FormatReal(p.y) + "," + FormatReal(p.z);
}

bool IsXDataPointCode(int code) { return code >= 1010 && code <= 1013; }
bool IsXRecordPointCode(int code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || (code >= 1010 && code <= 1013);
}

bool Is32BitCode(int code) {
    return (code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
           code == 1071;
}

// Typed value of one tag (points handled by the callers). Digits that read
// as no finite number stay text, so that a reader asking for a number is
// told so instead of getting 0.
XValue ValueOfTag(const Tag& t) {
    switch (KindOfCode(t.code)) {
    case TagKind::Double: {
        const std::optional<double> v = ParseReal(t.value());
        return v ? XValue(*v) : XValue(std::string(t.value()));
    }
    case TagKind::Int: {
        const std::optional<long long> read = ParseInt(t.value());
        if (!read) return XValue(std::string(t.value()));
        const long long v = *read;
        if (!Is32BitCode(t.code) && v >= SHRT_MIN && v <= SHRT_MAX) return XValue(std::int16_t(v));
        return XValue(std::int32_t(std::clamp<long long>(v, INT_MIN, INT_MAX)));
    }
    default:
        return XValue(std::string(t.value()));
    }
}

// Reads tags[i...] as one value; a point takes its y and z tags.
XValue ReadValue(const Tag* tags, std::size_t& i, std::size_t end, bool point) {
    const Tag& t = tags[i];
    if (!point) {
        ++i;
        return ValueOfTag(t);
    }
    Point3 p{ParseReal(t.value()).value_or(0.0), 0, 0};
    ++i;
    if (i < end && tags[i].code == t.code + 10) p.y = ParseReal(tags[i++].value()).value_or(0.0);
    if (i < end && tags[i].code == t.code + 20) p.z = ParseReal(tags[i++].value()).value_or(0.0);
    return XValue(p);
}

// One past the item at tags[i]; a point takes its y and z tags as
// ReadValue does.
std::size_t ItemEnd(const Tag* tags, std::size_t i, std::size_t end) {
    const int c = tags[i++].code;
    if (!IsXDataPointCode(c)) return i;
    if (i < end && tags[i].code == c + 10) ++i;
    if (i < end && tags[i].code == c + 20) ++i;
    return i;
}

void CheckText(std::string_view s, int code) {
    // Two plain searches: a search for either of a set looks at each
    // character against the set.
    if (s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos)
        throw InvalidInput("a text with a line break cannot be stored under group code " + std::to_string(code));
}

double NumberFor(const XValue& v, int code) {
    auto n = v.ToNumber();
    if (!n) throw InvalidInput("group code " + std::to_string(code) + " needs a number, got '" + v.ToText() + "'");
    return *n;
}

// KindOfCode for the codes a group holds, without its long range search.
TagKind XDataKind(int code) {
    if (code >= 1000 && code <= 1009) return code == 1004 ? TagKind::Binary : code == 1005 ? TagKind::Handle : TagKind::String;
    if (code >= 1010 && code <= 1059) return TagKind::Double;
    if (code >= 1060 && code <= 1071) return TagKind::Int;
    return KindOfCode(code);
}

// Appends the tags of one value under a code; validates the value. With
// no `out`, only validates: nothing is formatted or kept.
void AppendValue(Drawing& d, std::vector<Tag>* out, int code, const XValue& v, bool point) {
    auto push = [&](int c, std::string_view text) { out->emplace_back(c, d.Keep(text)); };
    if (point) {
        Point3 p;
        if (v.IsPoint()) p = v.AsPoint();
        else if (!v.IsEmpty()) throw InvalidInput("group code " + std::to_string(code) + " needs a point");
        if (!out) return;
        RealText text;
        push(code, FormatRealInto(text, p.x));
        push(code + 10, FormatRealInto(text, p.y));
        push(code + 20, FormatRealInto(text, p.z));
        return;
    }
    switch (XDataKind(code)) {
    case TagKind::Double: {
        const double n = NumberFor(v, code);
        if (!out) return;
        RealText text;
        push(code, FormatRealInto(text, n));
        return;
    }
    case TagKind::Int: {
        const double n = NumberFor(v, code);
        const double r = std::nearbyint(n);
        const double lo = Is32BitCode(code) ? INT_MIN : SHRT_MIN;
        const double hi = Is32BitCode(code) ? INT_MAX : SHRT_MAX;
        if (r < lo || r > hi)
            throw InvalidInput("the value " + v.ToText() + " does not fit group code " + std::to_string(code));
        if (out) push(code, FormatInt(static_cast<long long>(r)));
        return;
    }
    default: {
        if (v.IsText()) {   // as it is, without a copy
            CheckText(v.AsText(), code);
            if (out) push(code, v.AsText());
            return;
        }
        const std::string text = v.ToText();
        CheckText(text, code);
        if (out) push(code, text);
        return;
    }
    }
}

bool IsXDataCode(int code) {
    return code == 1000 || (code >= 1002 && code <= 1005) || (code >= 1010 && code <= 1013) ||
           (code >= 1040 && code <= 1042) || code == 1070 || code == 1071;
}

// [begin, end) of the application's group, or begin == npos.
std::pair<std::size_t, std::size_t> FindGroup(const Record& r, std::string_view app) {
    const std::size_t n = r.tags.size();
    for (std::size_t i = r.XDataStart(); i < n; ++i) {
        if (r.tags[i].code != 1001 || !SameName(TrimBlanks(r.tags[i].value()), app)) continue;
        std::size_t e = i + 1;
        while (e < n && r.tags[e].code != 1001) ++e;
        return {i, e};
    }
    return {std::string::npos, std::string::npos};
}

std::size_t XRecordDataStart(const Record& r) {
    std::size_t i = 1;
    for (; i < r.tags.size(); ++i)
        if (r.tags[i].code == 100 && TrimBlanks(r.tags[i].value()) == "AcDbXrecord") {
            ++i;
            if (i < r.tags.size() && r.tags[i].code == 280) ++i;
            return i;
        }
    // No marker (an R12-style record): data follows the head tags.
    i = 1;
    bool inGroup = false;
    for (; i < r.tags.size(); ++i) {
        const int c = r.tags[i].code;
        if (c == 102) inGroup = !inGroup;
        else if (!inGroup && c != 5 && c != 330 && c != 360) break;
    }
    return i;
}

}  // namespace

std::string XValue::ToText() const {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const {
            std::string s = FormatReal(d);
            if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
            return s;
        }
        std::string operator()(std::int16_t i) const { return std::to_string(i); }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(const Point3& p) const { return PointText(p); }
    };
    return std::visit(V{}, v_);
}

std::optional<double> XValue::ToNumber() const {
    struct V {
        std::optional<double> operator()(std::monostate) const { return 0.0; }
        std::optional<double> operator()(const std::string& s) const { return ParseReal(s); }
        std::optional<double> operator()(double d) const { return d; }
        std::optional<double> operator()(std::int16_t i) const { return i; }
        std::optional<double> operator()(std::int32_t i) const { return i; }
        std::optional<double> operator()(const Point3&) const { return std::nullopt; }
    };
    return std::visit(V{}, v_);
}

double XValue::AsReal() const {
    auto n = ToNumber();
    if (!n) throw TypeMismatch("'" + ToText() + "' is not a number");
    return *n;
}

const std::string& XValue::AsText() const {
    if (!IsText()) throw TypeMismatch("a text was expected");
    return std::get<std::string>(v_);
}

Point3 XValue::AsPoint() const {
    if (!IsPoint()) throw TypeMismatch("a point was expected");
    return std::get<Point3>(v_);
}

XDataList ReadXData(const Record& r, std::string_view application) {
    XDataList out;
    ReadXData(r, application, out);
    return out;
}

void ReadXData(const Record& r, std::string_view application, XDataList& out) {
    out.codes.clear();
    out.values.clear();
    auto [b, e] = FindGroup(r, application);
    if (b == std::string::npos) return;
    out.codes.reserve(e - b);
    out.values.reserve(e - b);
    out.codes.push_back(1001);
    out.values.emplace_back(std::string(TrimBlanks(r.tags[b].value())));
    for (std::size_t i = b + 1; i < e;) {
        const int code = r.tags[i].code;
        out.codes.push_back(code);
        out.values.push_back(ReadValue(r.tags.data(), i, e, IsXDataPointCode(code)));
    }
}

XDataView::XDataView(const Tag* group, std::size_t tagCount)
    : tags_(group), tagCount_(static_cast<std::uint32_t>(tagCount)), size_(tagCount_) {
    for (std::size_t i = 1; i < tagCount && !hasPoints_; ++i) hasPoints_ = IsXDataPointCode(group[i].code);
    if (!hasPoints_) return;
    size_ = 1;
    for (std::size_t i = 1; i < tagCount; i = ItemEnd(group, i, tagCount)) ++size_;
}

XDataView::XDataView(const Record& r, std::string_view application) {
    FindXData(r, std::span(&application, 1), std::span(this, 1));
}

std::size_t XDataView::WalkToItem(std::size_t k) const {
    if (k >= size_) throw std::out_of_range("XData item " + std::to_string(k) + " of " + std::to_string(size_));
    std::size_t i = 0;
    for (std::size_t item = 0; item < k; ++item) i = ItemEnd(tags_, i, tagCount_);
    return i;
}

bool XDataView::IsText(std::size_t k) const {
    const int code = Code(k);
    if (IsXDataPointCode(code)) return false;
    const TagKind kind = XDataKind(code);
    // A number item whose digits read as no number is kept as its text.
    if (kind == TagKind::Double || kind == TagKind::Int) return !Number(k).has_value();
    return true;
}

std::string_view XDataView::Text(std::size_t k) const {
    const std::string_view v = tags_[TagIndex(k)].value();
    return k == 0 ? TrimBlanks(v) : v;
}

std::optional<double> XDataView::Number(std::size_t k) const {
    const Tag& t = tags_[TagIndex(k)];
    if (IsXDataPointCode(t.code)) return std::nullopt;
    switch (XDataKind(t.code)) {
    case TagKind::Double:
        return ParseReal(t.value());
    case TagKind::Int: {   // ReadXData keeps integers within 32 bits
        const std::optional<long long> v = ParseInt(t.value());
        if (!v) return std::nullopt;
        return static_cast<double>(std::clamp<long long>(*v, INT_MIN, INT_MAX));
    }
    default:   // a text; ParseReal trims the name of item 0 as ReadXData does
        return ParseReal(t.value());
    }
}

XValue XDataView::Value(std::size_t k) const {
    std::size_t i = TagIndex(k);
    if (k == 0) return XValue(Text(0));
    return ReadValue(tags_, i, tagCount_, IsXDataPointCode(tags_[i].code));
}

void FindXData(const Record& r, std::span<const std::string_view> applications, std::span<XDataView> views) {
    FindXData(std::span<const Tag>(r.tags.data(), r.tags.size()), applications, views);
}

void FindXData(std::span<const Tag> record, std::span<const std::string_view> applications, std::span<XDataView> views) {
    if (applications.size() != views.size()) throw InvalidInput("FindXData needs one view per application");
    std::fill(views.begin(), views.end(), XDataView());
    // Straight over the tags: this runs once per record in clear passes and loads.
    const Tag* const tags = record.data();
    const std::size_t n = record.size();
    std::size_t b = 0;
    while (b < n && tags[b].code != 1001) ++b;
    while (b < n) {
        std::size_t e = b + 1;
        while (e < n && tags[e].code != 1001) ++e;
        // The first group of a name counts, as in ReadXData.
        const std::string_view name = TrimBlanks(tags[b].value());
        for (std::size_t a = 0; a < views.size(); ++a)
            if (views[a].Empty() && SameName(name, applications[a])) views[a] = XDataView(tags + b, e - b);
        b = e;
    }
}

std::vector<std::string> XDataApplications(const Record& r) {
    std::vector<std::string> apps;
    for (std::size_t i = r.XDataStart(); i < r.tags.size(); ++i)
        if (r.tags[i].code == 1001) apps.emplace_back(TrimBlanks(r.tags[i].value()));
    return apps;
}

namespace {

// The tags of a group, (1001, "") first, the lists checked; the name as
// given is returned for the caller to register.
// The group's tags into `tags`; with no `tags`, the same checks only.
std::string_view GroupTags(Drawing& d, const XDataList& data, std::vector<Tag>* tags) {
    if (tags) tags->clear();
    if (data.codes.size() != data.values.size())
        throw InvalidInput("XData code and value lists differ in length");
    if (data.codes.empty() || data.codes[0] != 1001 || !data.values[0].IsText() ||
        TrimBlanks(data.values[0].AsText()).empty())
        throw InvalidInput("XData must start with the application name under group code 1001");
    const std::string_view app = TrimBlanks(data.values[0].AsText());
    CheckText(app, 1001);
    if (tags) tags->emplace_back(1001, std::string_view());
    try {
        for (std::size_t k = 1; k < data.codes.size(); ++k) {
            const int code = data.codes[k];
            if (!IsXDataCode(code)) throw InvalidInput("group code " + std::to_string(code) + " is not an XData code");
            AppendValue(d, tags, code, data.values[k], IsXDataPointCode(code));
        }
    } catch (...) {
        if (tags) tags->clear();
        throw;
    }
    return app;
}

// The application's spelling in the APPID table, which gains it if need be.
std::string_view RegisteredName(Drawing& d, std::string_view app) {
    // Lines gain their data by the thousand, for one or two applications in turn.
    thread_local FoundEntries<4> found("APPID");
    Record* e = found.Find(d, app);
    if (!e) {
        e = &EnsureAppId(d, app);
        found.Note(d, *d.FindTable("APPID"), e);
    }
    const std::optional<std::string_view> name = FieldText(*e, 2);
    return d.Keep(name ? TrimBlanks(*name) : app);
}

// Writes the group in place of the application's; false, leaving the
// record as it was, when that group holds these values already.
bool WriteGroup(Record& r, std::string_view registered, const std::vector<Tag>& tags) {
    auto [b, e] = FindGroup(r, registered);
    if (b != std::string::npos && e - b == tags.size() &&
        std::equal(tags.begin(), tags.end(), r.tags.begin() + std::ptrdiff_t(b),
                   [](const Tag& written, const Tag& held) { return SameTagValue(held, written); }))
        return false;
    if (b == std::string::npos) {
        // Room for exactly the group: records gain their XData by the ten
        // thousand, and a doubled array would stay half empty for good.
        r.tags.reserve(r.tags.size() + tags.size());
        for (const Tag& t : tags) r.tags.push_back(t);
    } else if (e - b == tags.size()) {
        std::copy(tags.begin(), tags.end(), r.tags.begin() + std::ptrdiff_t(b));
    } else {
        r.tags.reserve(r.tags.size() - (e - b) + tags.size());
        r.tags.erase(r.tags.begin() + std::ptrdiff_t(b), r.tags.begin() + std::ptrdiff_t(e));
        r.tags.insert(r.tags.begin() + std::ptrdiff_t(b), tags.begin(), tags.end());
    }
    return true;
}

std::size_t RegisteredCount(const Drawing& d) {
    const Table* t = d.FindTable("APPID");
    return t ? t->entries.size() : 0;
}

}  // namespace

// As a group made ready for `data` and written to r, without the shape key a one-off write
// never asks for; the scratch keeps its room from line to line.
bool WriteXData(Drawing& d, Record& r, const XDataList& data) {
    thread_local std::vector<Tag> tags;
    const std::string_view app = GroupTags(d, data, &tags);
    const std::size_t before = RegisteredCount(d);
    const std::string_view registered = RegisteredName(d, app);
    tags[0] = Tag(1001, registered);
    const bool written = WriteGroup(r, registered, tags);
    return written || RegisteredCount(d) != before;
}

void XDataGroup::Prepare(Drawing& d, const XDataList& data, CadDoc* doc) {
    shapeKey_.clear();
    const std::string_view app = GroupTags(d, data, &tags_);
    if (doc) Register(*doc, app);
    else Register(d, app);
    tags_[0] = Tag(1001, registered_);
}

void XDataGroup::Assign(CadDoc& doc, const XDataList& data) {
    Prepare(doc.writableDrawing(), data, &doc);
    for (const Tag& t : tags_) {
        shapeKey_.append(std::to_string(t.code));
        if (t.code == 1001) shapeKey_.append(1, '=').append(t.value());
        shapeKey_.push_back('\n');   // a name holds no line break
    }
}

void XDataGroup::Check(CadDoc& doc, const XDataList& data) {
    Register(doc, GroupTags(doc.writableDrawing(), data, nullptr));
}

// Only a valid group registers its application; the group carries the
// registered spelling.
void XDataGroup::Register(Drawing& d, std::string_view app) {
    if (drawing_ != &d || asked_ != app) {
        registered_ = RegisteredName(d, app);
        drawing_ = &d;
        asked_ = app;
    }
}

void XDataGroup::Register(CadDoc& doc, std::string_view app) {
    Drawing& d = doc.writableDrawing();
    const std::size_t before = RegisteredCount(d);
    Register(d, app);
    // The APPID table is written: the drawing is not as saved any more.
    if (RegisteredCount(d) != before) doc.NoteChangeOffEntities();
}

bool XDataGroup::Write(Drawing& d, Record& r, const XDataList& data) {
    const std::size_t before = RegisteredCount(d);
    Prepare(d, data);
    const bool written = WriteGroup(r, registered_, tags_);
    tags_.clear();
    return written || RegisteredCount(d) != before;
}

bool XDataGroup::WriteTo(Record& r) const {
    if (tags_.empty()) throw InvalidInput("no XData group was made ready");
    return WriteGroup(r, registered_, tags_);
}

bool RemoveXData(Record& r, std::string_view application) {
    auto [b, e] = FindGroup(r, application);
    if (b == std::string::npos) return false;
    r.tags.erase(r.tags.begin() + std::ptrdiff_t(b), r.tags.begin() + std::ptrdiff_t(e));
    return true;
}

XDataList ReadXRecordData(const Record& x) {
    XDataList out;
    const std::size_t end = x.XDataStart();
    for (std::size_t i = XRecordDataStart(x); i < end;) {
        const int code = x.tags[i].code;
        out.codes.push_back(code);
        out.values.push_back(ReadValue(x.tags.data(), i, end, IsXRecordPointCode(code)));
    }
    return out;
}

void WriteXRecordData(Drawing& d, Record& x, const XDataList& data) {
    if (data.codes.size() != data.values.size())
        throw InvalidInput("XRecord code and value lists differ in length");
    std::vector<Tag> tags;
    for (std::size_t k = 0; k < data.codes.size(); ++k) {
        const int code = data.codes[k];
        if (code <= 0 || code == 5 || code == 100 || code == 102 || code == 1001 || code > 1071)
            throw InvalidInput("group code " + std::to_string(code) + " cannot be stored in an XRecord");
        AppendValue(d, &tags, code, data.values[k], IsXRecordPointCode(code));
    }
    const std::size_t b = XRecordDataStart(x);
    const std::size_t e = x.XDataStart();
    x.tags.erase(x.tags.begin() + std::ptrdiff_t(b), x.tags.begin() + std::ptrdiff_t(e));
    x.tags.insert(x.tags.begin() + std::ptrdiff_t(b), tags.begin(), tags.end());
}

Record& EnsureAppId(Drawing& d, std::string_view application) {
    Table& t = EnsureTable(d, "APPID");
    if (Record* e = FindTableEntry(t, application)) return *e;
    t.entries.push_back(std::make_unique<Record>(NewTableEntry(d, t, "APPID", "AcDbRegAppTableRecord", application)));
    UpdateTableCount(d, t);
    return *t.entries.back();
}

}  // namespace talvo::cad
