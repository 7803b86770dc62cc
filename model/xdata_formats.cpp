#include "model/xdata_formats.h"

#include <cctype>

#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::model {

namespace {

// Optional sign, digits with at most one point, optional exponent.
bool IsPlainNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++exp; }
        if (exp == 0) return false;
    }
    return i == t.size();
}

[[noreturn]] void ThrowMissing(bool empty, int k, std::string_view what) {
    if (empty) throw DataFormatError(std::string(what) + ": the entity carries no such data");
    throw DataFormatError(std::string(what) + ": item " + std::to_string(k) + " is missing");
}

// Item k's existence, with the messages of Item().
inline void CheckItem(bool empty, std::size_t size, int k, std::string_view what) {
    if (empty || k < 0 || static_cast<std::size_t>(k) >= size) [[unlikely]]
        ThrowMissing(empty, k, what);
}

// A text item as a number.
double TextNumber(std::string_view text, std::string_view what) {
    const std::string_view t = common::Trim(text);
    // A blank text is what a cleared table cell leaves behind.
    if (t.empty()) return 0;
    if (IsPlainNumber(t)) return common::ReadLeadingNumber(t);
    throw DataFormatError(std::string(what) + ": \"" + std::string(text) + "\" is not a number");
}

float Single(const cad::XDataList& g, int k, std::string_view what) {
    return common::ToSingle(ItemNumber(Item(g, k, what), what));
}
float Single(const cad::XDataView& g, int k, std::string_view what) {
    return common::ToSingle(ItemNumber(g, k, what));
}

std::string_view Text(const cad::XDataList& g, int k, std::string_view what, std::string& buffer) {
    buffer = ItemText(Item(g, k, what));
    return buffer;
}
std::string_view Text(const cad::XDataView& g, int k, std::string_view what, std::string& buffer) {
    return ItemText(g, k, what, buffer);
}

// Both forms of the group read alike.
template <class Group>
void ReadLine(const Group& g, SewerLine& s, bool withSlopeIn) {
    constexpr std::string_view what = "Line data (talvo)";
    std::string buffer;
    s.St1 = Text(g, 1, what, buffer);
    s.St2 = Text(g, 2, what, buffer);
    s.QaddSub = Single(g, 3, what);
    s.AreaSub = Single(g, 4, what);
    s.C = Single(g, 5, what);
    s.Drop = Single(g, 6, what);
    s.InletTime = Single(g, 7, what);
    s.LatName = Text(g, 8, what, buffer);
    s.Dia = Single(g, 9, what);
    s.Slope = Single(g, 10, what);
    s.Mindep = Single(g, 11, what);
    if (withSlopeIn) s.SlopeIn = Single(g, 12, what);
    s.Period = Single(g, 13, what);
    s.InvUp = Single(g, 14, what);
    s.Status = Text(g, 15, what, buffer);
    s.Conduit = Text(g, 16, what, buffer);
}

cad::XDataList Group(std::string_view app) {
    cad::XDataList g;
    g.codes.push_back(1001);
    g.values.emplace_back(std::string(app));
    return g;
}

void Add(cad::XDataList& g, int code, cad::XValue v) {
    g.codes.push_back(code);
    g.values.push_back(std::move(v));
}

}  // namespace

const cad::XValue& Item(const cad::XDataList& group, int k, std::string_view what) {
    CheckItem(group.Empty(), group.values.size(), k, what);
    return group.values[static_cast<std::size_t>(k)];
}

std::string ItemText(const cad::XValue& v) {
    if (v.IsText()) return v.AsText();
    if (v.IsEmpty()) return {};
    if (v.IsReal() || v.IsInt()) return common::PlainForm(*v.ToNumber(), common::Precision::Double);
    return v.ToText();
}

double ItemNumber(const cad::XValue& v, std::string_view what) {
    const cad::XValue::Storage& st = v.storage();
    if (const double* real = std::get_if<double>(&st)) return *real;
    if (const std::int16_t* i16 = std::get_if<std::int16_t>(&st)) return *i16;
    if (const std::int32_t* i32 = std::get_if<std::int32_t>(&st)) return *i32;
    if (v.IsEmpty()) return 0;
    if (v.IsText()) return TextNumber(v.AsText(), what);
    throw DataFormatError(std::string(what) + ": \"" + v.ToText() + "\" is not a number");
}

double ItemNumber(const cad::XDataView& g, int k, std::string_view what) {
    CheckItem(g.Empty(), g.Size(), k, what);
    const auto item = static_cast<std::size_t>(k);
    if (g.IsText(item)) return TextNumber(g.Text(item), what);
    if (const auto n = g.Number(item)) return *n;
    // A point.
    throw DataFormatError(std::string(what) + ": \"" + g.Value(item).ToText() + "\" is not a number");
}

std::string_view ItemText(const cad::XDataView& g, int k, std::string_view what, std::string& buffer) {
    CheckItem(g.Empty(), g.Size(), k, what);
    const auto item = static_cast<std::size_t>(k);
    if (g.IsText(item)) return g.Text(item);
    buffer = ItemText(g.Value(item));
    return buffer;
}

bool IsLineTextItem(int item) {
    return item == 1 || item == 2 || item == 8 || item == 15 || item == 16;
}

cad::XDataList DefaultLineXData(std::int64_t position) {
    cad::XDataList g = Group(kLineApp);
    for (int k = 1; k <= kLineXDataItems; ++k) {
        if (k == 1) Add(g, kTextCode, "* " + std::to_string(position));  // "* 12"
        else if (IsLineTextItem(k)) Add(g, kTextCode, "0");
        else Add(g, kRealCode, 0.0);
    }
    return g;
}

cad::XDataList LineXDataFromRecord(const SewerLine& s) {
    cad::XDataList g = Group(kLineApp);
    auto text = [&](const auto& fixed) {
        std::string_view v = fixed.View();
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
        Add(g, kTextCode, std::string(v));
    };
    auto real = [&](float v) { Add(g, kRealCode, static_cast<double>(v)); };
    text(s.St1);
    text(s.St2);
    real(s.QaddSub);
    real(s.AreaSub);
    real(s.C);
    real(s.Drop);
    real(s.InletTime);
    text(s.LatName);
    real(s.Dia);
    real(s.Slope);
    real(s.Mindep);
    real(s.SlopeIn);
    real(s.Period);
    real(s.InvUp);
    text(s.Status);
    text(s.Conduit);
    return g;
}

void ReadLineXData(const cad::XDataList& g, SewerLine& s, bool withSlopeIn) { ReadLine(g, s, withSlopeIn); }
void ReadLineXData(const cad::XDataView& g, SewerLine& s, bool withSlopeIn) { ReadLine(g, s, withSlopeIn); }

cad::XDataList DiameterXData(const DiaRow& r) {
    cad::XDataList g = Group(kDiameterApp);
    for (float v : {r.Dia, r.MinSlope, r.MaxVel, r.MaxHD, r.N, r.PipePrice, r.PipeCons, r.MhCons, r.BaseDepth, r.Factor})
        Add(g, kRealCode, static_cast<double>(v));
    return g;
}

DiaRow DiaRowFromXData(const cad::XDataList& g, DiaRow row) {
    constexpr std::string_view what = "Diameter data";
    row.Dia = Single(g, 1, what);
    row.MinSlope = Single(g, 2, what);
    row.MaxVel = Single(g, 3, what);
    row.MaxHD = Single(g, 4, what);
    row.N = Single(g, 5, what);
    row.PipePrice = Single(g, 6, what);
    row.PipeCons = Single(g, 7, what);
    row.MhCons = Single(g, 8, what);
    row.BaseDepth = Single(g, 9, what);
    row.Factor = Single(g, 10, what);
    if (!(row.Factor >= 1) || row.Factor > 5) row.Factor = 1;
    return row;
}

cad::XDataList CanalXData(const CanalRow& r) {
    cad::XDataList g = Group(kCanalApp);
    for (float v : {r.BedWidth, r.MinSlope, r.MaxVel, r.MaxHB, r.N, r.MinDepth, r.FreeBoard, r.Drop})
        Add(g, kRealCode, static_cast<double>(v));
    Add(g, kRealCode, 2.0);
    Add(g, kRealCode, 1.0);
    return g;
}

CanalRow CanalRowFromXData(const cad::XDataList& g, CanalRow row) {
    constexpr std::string_view what = "canal data";
    row.BedWidth = Single(g, 1, what);
    row.MinSlope = Single(g, 2, what);
    row.MaxVel = Single(g, 3, what);
    row.MaxHB = Single(g, 4, what);
    row.N = Single(g, 5, what);
    row.MinDepth = Single(g, 6, what);
    row.FreeBoard = Single(g, 7, what);
    row.Drop = Single(g, 8, what);
    return row;
}

std::vector<cad::XDataList> ProjectXDataGroups(const ProjectSettings& s) {
    const cad::XValue none;
    const double b2 = s.Rain2.B2, c2 = s.Rain2.C2;
    std::vector<cad::XDataList> groups;

    cad::XDataList criteria = Group("Criteria");
    Add(criteria, kRealCode, s.InletTime);
    Add(criteria, kRealCode, s.AreaCoef);
    Add(criteria, kRealCode, s.CValue);
    for (int k = 4; k <= 10; ++k) Add(criteria, kRealCode, none);
    Add(criteria, kTextCode, none);
    Add(criteria, kRealCode, none);
    groups.push_back(criteria);

    auto rain = [&](std::string_view app, const RainData& r) {
        cad::XDataList g = Group(app);
        for (double v : {r.ReturnPeriod, r.MinTc, r.A1, r.B1, r.C1, r.IntTc, r.A2, r.B2, r.C2}) Add(g, kRealCode, v);
        for (int k = 10; k <= 12; ++k) Add(g, kRealCode, none);
        groups.push_back(g);
    };
    rain("talvo", s.Rain1);
    rain("talvo2", s.Rain2);

    auto tail = [&](cad::XDataList& g) {
        Add(g, kRealCode, b2);
        Add(g, kRealCode, c2);
        for (int k = 10; k <= 12; ++k) Add(g, kRealCode, none);
    };
    auto curve = [&](std::string_view app, const IntensityCurve& c) {
        cad::XDataList g = Group(app);
        Add(g, kRealCode, static_cast<double>(s.IntensityFormula));
        for (double v : {c.T1, c.I1, c.T2, c.I2, c.T3, c.I3}) Add(g, kRealCode, v);
        tail(g);
        groups.push_back(g);
    };
    curve("curve1", s.Curve1);
    curve("curve2", s.Curve2);

    cad::XDataList title = Group("Title");
    for (int t = 1; t <= 7; ++t) Add(title, kTextCode, s.Titles[static_cast<std::size_t>(t)]);
    tail(title);
    groups.push_back(title);

    cad::XDataList sheet = Group("Sheetindex");
    for (float v : {s.SheetBaseX, s.SheetBaseY, s.SheetLength, s.SheetHeight, s.GridSpace, s.SheetRows, s.SheetCols})
        Add(sheet, kRealCode, static_cast<double>(v));
    tail(sheet);
    groups.push_back(sheet);
    return groups;
}

}  // namespace talvo::model
