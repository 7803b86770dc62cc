/*
 * Turns an entity's extended data into the program's records and back, as codes and values in two
 * parallel lists. A strict read of item k checks that it exists, converts it to a double or a text
 * and narrows a number to single precision; a failure on that path ends in a DataFormatError with
 * the caller's label. One template reads a line from either an owned list or a view, with
 * overloads hiding the difference. Writers start with the application name as element 0, so the
 * order of appending is the item numbering that the readers depend on.
 */
#include "model/xdata_formats.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "cad/dxf/tag.h"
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
    // std::isdigit is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast.
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++digits; }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." or a lone
    // sign stops here.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { ++i; ++exp; }
        if (exp == 0) return false;
    }
    // Characters left over refuse the text: "12 m" stops at index 2 of 4.
    return i == t.size();
}

[[noreturn]] void ThrowMissing(bool empty, int k, std::string_view what) {
    if (empty) throw DataFormatError(std::string(what) + ": the entity carries no such data");
    throw DataFormatError(std::string(what) + ": item " + std::to_string(k) + " is missing");
}

// Item k's existence, with the messages of Item().
inline void CheckItem(bool empty, std::size_t size, int k, std::string_view what) {
    // Element 0 counts towards the size, so a group of 17 elements ends at item 16 and k = 17 is
    // missing.
    if (empty || k < 0 || static_cast<std::size_t>(k) >= size) [[unlikely]]
        ThrowMissing(empty, k, what);
}

[[noreturn]] void ThrowNotANumber(std::string_view text, int k, std::string_view what) {
    // k = 0 means a value read without its group, so the message leaves the item number out.
    const std::string item = k > 0 ? "item " + std::to_string(k) + " " : std::string();
    throw DataFormatError(std::string(what) + ": " + item + "\"" + std::string(text) + "\" is not a number");
}

// A text item, or a number item whose digits read as no finite number, as
// a number.
double TextNumber(std::string_view text, int k, std::string_view what) {
    const std::string_view t = common::Trim(text);
    // A blank text is what a cleared table cell leaves behind.
    if (t.empty()) return 0;
    if (IsPlainNumber(t)) {
        const double v = common::ReadLeadingNumber(t);
        if (std::isfinite(v)) return v;
    }
    ThrowNotANumber(text, k, what);
}

// In DXF extended data 1040 to 1042 hold reals, 1070 a 16-bit and 1071 a 32-bit integer.
bool IsNumberCode(int code) { return (code >= 1040 && code <= 1042) || code == 1070 || code == 1071; }

// A real or integer item whose digits read as no finite number: blank reads
// as 0, as a cleared cell does; anything else is refused.
double BlankOrRefused(std::string_view text, int k, std::string_view what) {
    if (common::Trim(text).empty()) return 0;
    ThrowNotANumber(text, k, what);
}

// The single-precision records take a number only within their range.
float ToSingleItem(double v, int k, std::string_view what) {
    try {
        // The overflow is turned into a DataFormatError, so a caller of the strict readers has one
        // exception type to handle for bad data.
        return common::ToSingle(v);
    } catch (const common::OverflowError&) {
        throw DataFormatError(std::string(what) + ": item " + std::to_string(k) + " " + common::PlainForm(v, common::Precision::Double) +
                              " is beyond the range of a single-precision number");
    }
}

float Single(const cad::XDataList& g, int k, std::string_view what) {
    return ToSingleItem(ItemNumber(g, k, what), k, what);
}
float Single(const cad::XDataView& g, int k, std::string_view what) {
    return ToSingleItem(ItemNumber(g, k, what), k, what);
}

// Stored numbers are tried first and widen to double exactly; then come an item without value, as
// 0, and a text, which is parsed. What remains, such as a point, is refused. k serves the messages
// alone.
double ItemNumberAt(const cad::XValue& v, int k, std::string_view what) {
    const cad::XValue::Storage& st = v.storage();
    if (const double* real = std::get_if<double>(&st)) return *real;
    if (const std::int16_t* i16 = std::get_if<std::int16_t>(&st)) return *i16;
    if (const std::int32_t* i32 = std::get_if<std::int32_t>(&st)) return *i32;
    if (v.IsEmpty()) return 0;
    if (v.IsText()) return TextNumber(v.AsText(), k, what);
    ThrowNotANumber(v.ToText(), k, what);
}

// The result points into `buffer` and lasts until the buffer is written again, so a caller must
// store it before reading the next text.
std::string_view Text(const cad::XDataList& g, int k, std::string_view what, std::string& buffer) {
    buffer = ItemText(Item(g, k, what));
    return buffer;
}
std::string_view Text(const cad::XDataView& g, int k, std::string_view what, std::string& buffer) {
    return ItemText(g, k, what, buffer);
}

// Item k as a number, without a failure: none for a missing item, a text
// that is no number or a point.
std::optional<double> NumberOrNone(const cad::XDataList& g, int k) {
    const auto at = static_cast<std::size_t>(k);
    // The bound is tested before the element is touched, so a group too short for the item gives
    // none instead of an exception.
    return at < g.Size() && !g.values[at].IsPoint() ? g.values[at].ToNumber() : std::nullopt;
}
std::optional<double> NumberOrNone(const cad::XDataView& g, int k) {
    const auto at = static_cast<std::size_t>(k);
    return at < g.Size() ? g.Number(at) : std::nullopt;
}

// Both forms of the group read alike.
template <class Group>
void ReadLine(const Group& g, SewerLine& s, bool withSlopeIn) {
    constexpr std::string_view what = "Line data (talvo)";
    // One buffer serves all the texts: each is assigned to its field before the next call can
    // overwrite it.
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
    // Without `withSlopeIn` item 12 is not read at all: SlopeIn keeps its value, and an unreadable
    // item 12 cannot fail the load.
    if (withSlopeIn) s.SlopeIn = Single(g, 12, what);
    s.Period = Single(g, 13, what);
    s.InvUp = Single(g, 14, what);
    s.Status = Text(g, 15, what, buffer);
    s.Conduit = Text(g, 16, what, buffer);
    const std::optional<double> placed = NumberOrNone(g, kPlacedLevelItem);
    // The comparison is exact. With 2.5 in items 14 and 17 the level reads as placed; once item 14
    // becomes 3 it reads as typed. Items 17 to 19 go through NumberOrNone because a group may end
    // at item 16.
    s.LevelsPlaced = placed && *placed != 0 && NumberOrNone(g, 14) == placed;
    // A time is a positive number of minutes; anything else is none.
    const std::optional<double> time = NumberOrNone(g, kDesignTimeItem);
    // The upper limit keeps the value well within single range, so the narrowing cannot overflow;
    // a NaN fails the comparisons and gives 0.
    s.CT = time && *time > 0 && *time < 1e9 ? common::ToSingle(*time) : 0.0f;
    // A print is a whole number above 0 that fits its 32 bits; anything else
    // confirms no time.
    const std::optional<double> network = s.CT > 0 ? NumberOrNone(g, kDesignNetworkItem) : std::nullopt;
    // The range test comes before the cast because converting a double outside the 32-bit range is
    // undefined. A value of 7.5 fails the floor test and gives 0, as does any print beside a time
    // that was not accepted.
    s.TimeNetwork = network && *network >= 1 && *network <= 4294967295.0 && std::floor(*network) == *network
                        ? static_cast<std::uint32_t>(*network)
                        : 0;
}

}  // namespace

cad::XDataList XDataGroup(std::string_view app) {
    cad::XDataList g;
    g.codes.push_back(1001);
    g.values.emplace_back(std::string(app));
    return g;
}

void AddItem(cad::XDataList& g, int code, cad::XValue v) {
    g.codes.push_back(code);
    g.values.push_back(std::move(v));
}

// The reference points into the group's values, so appending or removing items can invalidate it.
// Just the values are measured; code that uses the same k on the codes relies on both lists having
// equal length.
const cad::XValue& Item(const cad::XDataList& group, int k, std::string_view what) {
    CheckItem(group.Empty(), group.values.size(), k, what);
    return group.values[static_cast<std::size_t>(k)];
}

std::string ItemText(const cad::XValue& v) {
    if (v.IsText()) return v.AsText();
    if (v.IsEmpty()) return {};
    // ToNumber can be dereferenced unchecked because the value was just found to be a real or an
    // integer.
    if (v.IsReal() || v.IsInt()) return common::PlainForm(*v.ToNumber(), common::Precision::Double);
    return v.ToText();
}

double ItemNumber(const cad::XValue& v, std::string_view what) { return ItemNumberAt(v, 0, what); }

double ItemNumber(const cad::XDataList& g, int k, std::string_view what) {
    const cad::XValue& v = Item(g, k, what);
    // A text under a number code is not parsed: blank gives 0 and anything else throws. Under a
    // text code the same item goes to ItemNumberAt, where "0.25" reads as 0.25.
    if (v.IsText() && IsNumberCode(g.codes[static_cast<std::size_t>(k)])) return BlankOrRefused(v.AsText(), k, what);
    return ItemNumberAt(v, k, what);
}

double ItemNumber(const cad::XDataView& g, int k, std::string_view what) {
    // The check must come first, since the code, text and number of the item are then fetched by
    // index without another test.
    CheckItem(g.Empty(), g.Size(), k, what);
    const auto item = static_cast<std::size_t>(k);
    const int code = g.Code(item);
    if (IsNumberCode(code)) {
        // A real item is nearly always a plain decimal, read here at once.
        if (code <= 1042)
            if (const auto n = cad::ReadPlainDecimal(g.Text(item))) return *n;
        // Integers, and reals the quick reader declined, get the general reading; if that gives
        // nothing either, the item is blank or refused.
        if (const auto n = g.Number(item)) return *n;
        return BlankOrRefused(g.Text(item), k, what);
    }
    // A point has to be refused before the text reading, which expects one number.
    if (g.IsPoint(item)) ThrowNotANumber(g.Value(item).ToText(), k, what);
    return TextNumber(g.Text(item), k, what);
}

std::string_view ItemText(const cad::XDataView& g, int k, std::string_view what, std::string& buffer) {
    CheckItem(g.Empty(), g.Size(), k, what);
    const auto item = static_cast<std::size_t>(k);
    // A text item leaves `buffer` untouched, so use the returned view and not the buffer.
    // Depending on the branch it lives as long as the drawing's text or the buffer does.
    if (g.IsText(item)) return g.Text(item);
    buffer = ItemText(g.Value(item));
    return buffer;
}

// DefaultLineXData chooses codes by this list, while ReadLine and LineXDataFromRecord spell out
// the same five items themselves; the three must agree.
bool IsLineTextItem(int item) {
    return item == 1 || item == 2 || item == 8 || item == 15 || item == 16;
}

void WritePlacedLevel(cad::XDataList& g, const SewerLine& s) {
    const auto at = static_cast<std::size_t>(kPlacedLevelItem);
    if (s.LevelsPlaced) {
        // A plain line group has 17 elements, 0 to 16, and grows to 18 here. A longer group keeps
        // its size, so items 18 and 19 stay in place.
        if (g.Size() <= at) {
            g.codes.resize(at + 1, kRealCode);
            g.values.resize(at + 1);
        }
        g.codes[at] = kRealCode;
        // This is the same widened float that LineXDataFromRecord puts in item 14, which lets
        // ReadLine compare the two for equality. Item 14 must be written from the same InvUp, or
        // the level reads as typed.
        g.values[at] = static_cast<double>(s.InvUp);
    } else {
        ClearPlacedLevel(g);
    }
}

void ClearPlacedLevel(cad::XDataList& g) {
    const auto at = static_cast<std::size_t>(kPlacedLevelItem);
    // As the last element it is dropped from both lists, and the group is back to 17 elements.
    if (g.Size() == at + 1) {
        g.codes.pop_back();
        g.values.pop_back();
    } else if (g.Size() > at + 1) {
        // Removing it here would shift the design time and print down by one item. A blank text
        // keeps their places and does not read as a placed level.
        g.codes[at] = kTextCode;
        g.values[at] = std::string();
    }
}

void WriteDesignTime(cad::XDataList& g, float time, std::uint32_t network) {
    const auto at = static_cast<std::size_t>(kDesignNetworkItem);
    // Items between the line data and these stand blank.
    while (g.Size() <= at) {
        // A group of 17 elements gains three blanks, items 17 to 19. The last two are overwritten
        // below, so item 17 alone stays blank.
        g.codes.push_back(kTextCode);
        g.values.emplace_back(std::string());
    }
    const auto timeAt = static_cast<std::size_t>(kDesignTimeItem);
    g.codes[timeAt] = kRealCode;
    g.values[timeAt] = static_cast<double>(time);
    // A double holds any 32-bit print exactly, whereas the integer code 1071 is signed and ends at
    // 2147483647.
    g.codes[at] = kRealCode;
    g.values[at] = static_cast<double>(time > 0 ? network : 0);
}

cad::XDataList DefaultLineXData(std::int64_t position) {
    cad::XDataList g = XDataGroup(kLineApp);
    for (int k = 1; k <= kLineXDataItems; ++k) {
        if (k == 1) AddItem(g, kTextCode, "* " + std::to_string(position));  // "* 12"
        else if (IsLineTextItem(k)) AddItem(g, kTextCode, "0");
        else AddItem(g, kRealCode, 0.0);
    }
    return g;
}

SewerLine DefaultLineRecord() {
    SewerLine s;
    // Going through the normal reader keeps these defaults equal to what a load gives. The group
    // ends at item 16, so no level is placed and time and print are 0.
    ReadLine(DefaultLineXData(0), s, true);
    // The default group would leave "* 0" and "0" as manhole names.
    s.St1 = "";
    s.St2 = "";
    return s;
}

// The n-th call below writes item n, so the calls must keep this order. Items 17 to 19 are not
// included; WritePlacedLevel and WriteDesignTime add them to the finished group.
cad::XDataList LineXDataFromRecord(const SewerLine& s) {
    cad::XDataList g = XDataGroup(kLineApp);
    auto text = [&](const auto& fixed) { AddItem(g, kTextCode, std::string(fixed.Content())); };
    auto real = [&](float v) { AddItem(g, kRealCode, static_cast<double>(v)); };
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

namespace {

// Items 1.. of a table row's group, in the drawing's order: one list for
// writing and reading.
constexpr float DiaRow::*kDiaItems[] = {&DiaRow::Dia, &DiaRow::MinSlope, &DiaRow::MaxVel, &DiaRow::MaxHD,
                                        &DiaRow::N, &DiaRow::PipePrice, &DiaRow::PipeCons, &DiaRow::MhCons,
                                        &DiaRow::BaseDepth, &DiaRow::Factor};
// Position sets the item number: BedWidth is item 1 and Drop item 8. Reordering would make stored
// drawings read into the wrong fields.
constexpr float CanalRow::*kCanalItems[] = {&CanalRow::BedWidth, &CanalRow::MinSlope, &CanalRow::MaxVel,
                                            &CanalRow::MaxHB, &CanalRow::N, &CanalRow::MinDepth,
                                            &CanalRow::FreeBoard, &CanalRow::Drop};

template <typename Row, std::size_t N>
void AddRowItems(cad::XDataList& g, const Row& row, float Row::* const (&items)[N]) {
    for (float Row::*field : items) AddItem(g, kRealCode, static_cast<double>(row.*field));
}

template <typename Row, std::size_t N>
void ReadRowItems(const cad::XDataList& g, Row& row, float Row::* const (&items)[N], std::string_view what) {
    // Items count from 1 and the field list from 0. A missing or unreadable item throws with the
    // earlier fields already filled.
    for (std::size_t k = 1; k <= N; ++k) row.*items[k - 1] = Single(g, static_cast<int>(k), what);
}

}  // namespace

cad::XDataList DiameterXData(const DiaRow& r) {
    cad::XDataList g = XDataGroup(kDiameterApp);
    AddRowItems(g, r, kDiaItems);
    return g;
}

DiaRow DiaRowFromXData(const cad::XDataList& g, DiaRow row) {
    ReadRowItems(g, row, kDiaItems, "Diameter data");
    // The negated test also catches NaN. A factor of 0.5 or 5.1 becomes 1, while 5 stays.
    if (!(row.Factor >= 1) || row.Factor > 5) row.Factor = 1;
    return row;
}

cad::XDataList CanalXData(const CanalRow& r) {
    cad::XDataList g = XDataGroup(kCanalApp);
    AddRowItems(g, r, kCanalItems);
    AddItem(g, kRealCode, 2.0);
    AddItem(g, kRealCode, 1.0);
    return g;
}

// `row` is the function's own copy, so an exception halfway leaves the caller's row as it was.
CanalRow CanalRowFromXData(const cad::XDataList& g, CanalRow row) {
    ReadRowItems(g, row, kCanalItems, "canal data");
    return row;
}

std::vector<cad::XDataList> ProjectXDataGroups(const ProjectSettings& s) {
    const cad::XValue none;
    const double b2 = s.Rain2.B2, c2 = s.Rain2.C2;
    std::vector<cad::XDataList> groups;

    cad::XDataList criteria = XDataGroup("Criteria");
    AddItem(criteria, kRealCode, s.InletTime);
    AddItem(criteria, kRealCode, s.AreaCoef);
    AddItem(criteria, kRealCode, s.CValue);
    // Three settings, seven items without value here, then one text and one real make the twelve
    // items.
    for (int k = 4; k <= 10; ++k) AddItem(criteria, kRealCode, none);
    AddItem(criteria, kTextCode, none);
    AddItem(criteria, kRealCode, none);
    groups.push_back(criteria);

    auto rain = [&](std::string_view app, const RainData& r) {
        cad::XDataList g = XDataGroup(app);
        for (double v : {r.ReturnPeriod, r.MinTc, r.A1, r.B1, r.C1, r.IntTc, r.A2, r.B2, r.C2}) AddItem(g, kRealCode, v);
        for (int k = 10; k <= 12; ++k) AddItem(g, kRealCode, none);
        groups.push_back(g);
    };
    rain("talvo", s.Rain1);
    rain("talvo2", s.Rain2);

    // Expects exactly seven items in the group, so that B2 and C2 land on items 8 and 9 and three
    // items without value complete the twelve.
    auto tail = [&](cad::XDataList& g) {
        AddItem(g, kRealCode, b2);
        AddItem(g, kRealCode, c2);
        for (int k = 10; k <= 12; ++k) AddItem(g, kRealCode, none);
    };
    auto curve = [&](std::string_view app, const IntensityCurve& c) {
        cad::XDataList g = XDataGroup(app);
        AddItem(g, kRealCode, static_cast<double>(s.IntensityFormula));
        for (double v : {c.T1, c.I1, c.T2, c.I2, c.T3, c.I3}) AddItem(g, kRealCode, v);
        tail(g);
        groups.push_back(g);
    };
    curve("curve1", s.Curve1);
    curve("curve2", s.Curve2);

    cad::XDataList title = XDataGroup("Title");
    // Titles are used from index 1, so the array needs at least eight elements and its element 0
    // is not written.
    for (int t = 1; t <= 7; ++t) AddItem(title, kTextCode, s.Titles[static_cast<std::size_t>(t)]);
    tail(title);
    groups.push_back(title);

    cad::XDataList sheet = XDataGroup("Sheetindex");
    for (float v : {s.SheetBaseX, s.SheetBaseY, s.SheetLength, s.SheetHeight, s.GridSpace, s.SheetRows, s.SheetCols})
        AddItem(sheet, kRealCode, static_cast<double>(v));
    tail(sheet);
    groups.push_back(sheet);
    return groups;
}

}  // namespace talvo::model
