#include "model/inflow_blocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "cad/procedures/made_mark.h"
#include "cad/procedures/selection_rule.h"
#include "common/counted.h"
#include "common/format.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "model/start_depth.h"
#include "model/xdata_formats.h"

namespace talvo::model {

namespace {

constexpr const char* kAtBlock = "Line data (talvo) at an inflow block";

enum class InflowTag { Dia, Slope, Area, Inv };

// What each attribute of an inflow block gives: its tag, the line data item
// (the code aside), and how the log names that item and shows its value
// (decimals; -1: the shortest form).
struct InflowAttribute {
    InflowTag tag;
    std::string_view name;
    int item;
    const char* shown;
    int decimals;
};
constexpr InflowAttribute kInflowAttributes[] = {
    {InflowTag::Dia, "DIA", 9, "Dia", -1},
    {InflowTag::Slope, "SLOPE", 10, "slope", -1},
    {InflowTag::Area, "AREA", 4, "area", -1},
    {InflowTag::Inv, "INV", 11, "start depth", 2},
};

const InflowAttribute* AttributeNamed(std::string_view tag) {
    for (const InflowAttribute& a : kInflowAttributes)
        if (a.name == tag) return &a;
    return nullptr;
}

// What the attribute gives, by its tag; nothing for another tag.
const InflowAttribute* Gives(const cad::Attribute& a) {
    return AttributeNamed(common::ToUpper(common::TrimRight(a.TagString())));
}

// The one reading of an attribute's text: a number only when the whole
// text is one ("300 mm", "1,5" and a blank give none), so that a value
// typed amiss is named rather than read as 0 or as a part of it.
std::optional<double> AttributeNumber(const std::string& text) { return common::ReadWholeNumber(text); }

// A line belongs to a block, or goes on from a point, when its start lies
// nearer than this in x and in y; an outlet's end meets its outfall block so.
constexpr double kStartReach = 0.1;

bool Near(const cad::Point3& p, const cad::Point3& at) {
    return std::abs(p.x - at.x) < kStartReach && std::abs(p.y - at.y) < kStartReach;
}

bool StartsAt(const cad::Line& line, const cad::Point3& at) { return Near(line.StartPoint(), at); }

// The line Set Data drew the block for as its outfall: the line its mark
// names, when that line still ends at the block.
std::optional<cad::Line> OutfallOf(cad::CadDoc& doc, const cad::BlockReference& block) {
    const cad::Record& r = *block.record();
    if (!cad::HasMadeMark(r, kSetDataMaker)) return std::nullopt;
    const std::uint64_t owner = cad::MadeMarkOwner(r);
    if (owner == 0) return std::nullopt;
    const cad::Entity e = doc.HandleToObject(owner);
    if (!e || e.Erased() || e.Type() != "LINE") return std::nullopt;
    const cad::Line line(e);
    if (Near(line.EndPoint(), block.InsertionPoint())) return line;
    return std::nullopt;
}

constexpr int kCodeItem = 15;
constexpr std::size_t kCodeWidth = 7;   // what the record keeps of the code

// Item k := v. The item keeps the group code it was read with; the value
// takes that code's kind. Only a code that cannot hold it (a point) gives
// way to `code`.
void SetItem(cad::XDataList& g, int k, cad::XValue v, int code) {
    Item(g, k, kAtBlock);
    const auto at = static_cast<std::size_t>(k);
    const int read = g.codes[at];
    if (read >= 1000 && read <= 1009 && read != 1001 && read != 1004) {
        if (!v.IsText()) v = cad::XValue(ItemText(v));
    } else if (read >= 1040 && read <= 1042) {
        if (v.IsText()) v = cad::XValue(common::ReadLeadingNumber(v.ToText()));
    } else if (read == 1070 || read == 1071) {
        const double n = v.IsText() ? common::ReadLeadingNumber(v.ToText()) : v.ToNumber().value_or(0);
        if (std::abs(n) <= 2147483647.0 && n == std::trunc(n))
            v = read == 1070 && std::abs(n) <= 32767 ? cad::XValue(static_cast<std::int16_t>(n))
                                                     : cad::XValue(static_cast<std::int32_t>(n));
        else
            g.codes[at] = code;
    } else {
        g.codes[at] = code;
    }
    g.values[at] = std::move(v);
}

// The code as the record reads it: its first seven characters, upper-cased.
std::string RecordCode(const cad::XValue& v) {
    const std::string text = ItemText(v);
    return common::ToUpper(std::string_view(text).substr(0, std::min(text.size(), kCodeWidth)));
}

// A code that gives the slope and the size already keeps its other options.
bool GivesSlopeAndSize(const std::string& code) {
    return code.find('S') != std::string::npos && code.find('D') != std::string::npos;
}

// Item k as the record reads it (single), or nothing when it reads as no number.
std::optional<float> SingleItem(const cad::XDataList& g, int k) {
    if (static_cast<int>(g.Size()) <= k) return std::nullopt;
    try {
        return common::ToSingle(ItemNumber(g.values[static_cast<std::size_t>(k)], ""));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether item k reads, as the record reads it, as `value` would: then the
// block gives it nothing new, and the item keeps what it holds.
bool ReadsAs(const cad::XDataList& g, int k, double value) {
    const std::optional<float> held = SingleItem(g, k);
    return held && std::abs(value) < 3.0e38 && common::ToSingle(value) == *held;
}

std::string ItemShown(const cad::XDataList& g, int k) {
    return static_cast<int>(g.Size()) > k ? ItemText(g.values[static_cast<std::size_t>(k)]) : std::string();
}

// "531-530": the manhole names of a line's data.
std::string NamesOf(const cad::XDataList& g) {
    return ManholePairText(ItemShown(g, 1), ItemShown(g, 2));
}

std::string NamesOf(const cad::Line& line) {
    try {
        return NamesOf(line.GetXData(kLineApp));
    } catch (const std::exception&) {
        return NamesOf(cad::XDataList{});   // data the load refuses in its own words
    }
}

// Item k as the log shows what the line keeps: with `decimals` (-1: the
// shortest form), or quoted as it stands when it reads as no number.
std::string HeldText(const cad::XDataList& g, int k, int decimals) {
    const std::optional<float> held = SingleItem(g, k);
    if (!held) return "\"" + ItemShown(g, k) + "\"";
    if (decimals >= 0) return std::string(common::Trim(common::FormatNumber(*held, decimals)));
    return common::PlainForm(*held, common::Precision::Single);
}

// Two values of one item as the log shows them: with `decimals` where those
// tell them apart, else in their shortest form; `decimals` < 0: the shortest.
std::pair<std::string, std::string> Shown(float was, float now, int decimals) {
    if (decimals >= 0) {
        std::string a(common::Trim(common::FormatNumber(was, decimals)));
        std::string b(common::Trim(common::FormatNumber(now, decimals)));
        if (a != b) return {a, b};
    }
    return {common::PlainForm(was, common::Precision::Single), common::PlainForm(now, common::Precision::Single)};
}

// The text of `value` that reads back as the same single: the print form
// where its seven digits do, else the shortest that does (a slope such as
// 0.01358971186 needs nine), so that the next load designs alike.
std::string SingleText(float value) {
    std::string text = common::PlainForm(value, common::Precision::Single);
    if (common::ToSingle(common::ReadLeadingNumber(text)) == value) return text;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The level text for "INV" that the load turns back into the cover `cover`
// under ground `groundUp` for a line of `dia` mm: the fewest decimals that do.
std::string LevelText(double groundUp, double dia, float cover) {
    const double level = groundUp - static_cast<double>(cover) - dia / 1000.0;
    auto gives = [&](const std::string& text) {
        const double back = groundUp - common::ReadLeadingNumber(text) - dia / 1000.0;
        return std::abs(back) < 3.0e38 && common::ToSingle(back) == cover;
    };
    if (std::abs(level) < 1.0e6)
        for (int decimals = 2; decimals <= 7; ++decimals) {
            std::string text(common::Trim(common::FormatNumber(level, decimals)));
            if (gives(text)) return text;
        }
    return common::PlainForm(level, common::Precision::Double);
}

}  // namespace

std::vector<InflowBlock> FindInflowBlocks(cad::CadDoc& doc, std::vector<OutfallAtLineStart>* outfalls) {
    std::vector<InflowBlock> found;
    cad::SelectionSet blocks = cad::MakeSelectionSet(doc, "temp");
    blocks.Select(cad::SelectMode::All, {{0, "INSERT"}, {2, std::string(kInflowBlock)}});
    const std::vector<cad::Entity> inserts = blocks.Entities();
    for (const cad::Entity& e : inserts) {
        const cad::BlockReference block(e);
        if (!common::SameName(block.Name(), kInflowBlock)) continue;
        const cad::Point3 at = block.InsertionPoint();
        cad::SelectionSet lines = cad::MakeSelectionSet(doc, "TEST_SS1");
        lines.Select(cad::SelectMode::Crossing, at, at, {{0, "LINE"}, {8, std::string(kInflowLayer)}});
        for (const cad::Entity& le : lines.Entities()) {
            const cad::Line line(le);
            if (!StartsAt(line, at)) continue;
            if (const std::optional<cad::Line> outlet = OutfallOf(doc, block)) {
                if (outfalls) outfalls->push_back({block, *outlet, line});
            } else {
                found.push_back({block, line});
            }
            break;
        }
    }
    return found;
}

std::string OutfallAtLineStartText(const OutfallAtLineStart& o) {
    return "line " + NamesOf(o.next) + " starts at the outfall block Set Data drew for line " + NamesOf(o.outlet) +
           ": it is not read as an inflow block";
}

std::optional<cad::Line> LineStartingNear(cad::CadDoc& doc, const cad::Point3& at, std::string_view sewerLayer,
                                          std::uint64_t except) {
    cad::SelectionSet lines = cad::MakeSelectionSet(doc, "TEST_SS1");
    const cad::Point3 low{at.x - kStartReach, at.y - kStartReach, at.z}, high{at.x + kStartReach, at.y + kStartReach, at.z};
    lines.Select(cad::SelectMode::Crossing, low, high, {{0, "LINE"}});
    for (const cad::Entity& e : lines.Entities()) {
        const cad::Line line(e);
        if (line.Handle() == except || !StartsAt(line, at)) continue;
        const std::string layer = line.Layer();
        if (common::SameName(layer, kInflowLayer) || common::SameName(layer, sewerLayer)) return line;
    }
    return std::nullopt;
}

InflowBlockRead ApplyInflowBlock(const cad::BlockReference& block, double groundUp, cad::XDataList& group) {
    InflowBlockRead read;
    for (const cad::Attribute& a : block.GetAttributes()) {
        const InflowAttribute* gives = Gives(a);
        if (!gives) continue;
        const std::string text = a.TextString();
        const std::optional<double> value = AttributeNumber(text);
        if (!value) {
            // A size, slope or area left blank is one the block does not
            // give (the standard block comes with its SLOPE blank); the
            // level is what an inflow block is for, and a blank one is named.
            if (gives->tag == InflowTag::Inv || !common::Trim(text).empty())
                read.noNumber.push_back({std::string(gives->name), text});
            continue;
        }
        switch (gives->tag) {
            case InflowTag::Dia: {
                if (!ReadsAs(group, 9, *value)) SetItem(group, 9, *value, kRealCode);
                const cad::XValue held = Item(group, kCodeItem, kAtBlock);
                if (!GivesSlopeAndSize(RecordCode(held))) SetItem(group, kCodeItem, "SD", kTextCode);
                break;
            }
            case InflowTag::Inv: {
                // Item 9 as it stands now: the block's DIA where that came first.
                const double dia = ItemNumber(group, 9, "Line data (talvo)");
                const double cover = groundUp - *value - dia / 1000.0;
                if (!ReadsAs(group, 11, cover)) SetItem(group, 11, cover, kRealCode);
                read.startDepth = cover;
                read.inv = std::string(common::Trim(text));
                break;
            }
            default:
                if (!ReadsAs(group, gives->item, *value)) SetItem(group, gives->item, *value, kRealCode);
        }
    }
    return read;
}

std::string InflowNoNumberText(const cad::XDataList& group, const InflowBlockRead& read) {
    if (read.noNumber.empty()) return {};
    std::vector<std::string> what, kept;
    for (const InflowNoNumber& n : read.noNumber) {
        const InflowAttribute* a = AttributeNamed(n.tag);
        if (!a) continue;
        const char* none = a->tag == InflowTag::Inv ? " is no level" : " is no number";
        what.push_back(common::Trim(n.text).empty() ? n.tag + " is blank" : n.tag + " \"" + n.text + "\"" + none);
        kept.push_back(std::string(a->shown) + " " + HeldText(group, a->item, a->decimals));
    }
    return "line " + NamesOf(group) + ": its inflow block's " + common::ListText(what) + "; the line keeps its " +
           common::ListText(kept);
}

std::string InflowStartDepthNotTakenText(const cad::XDataList& group, const InflowBlockRead& read, double groundUp) {
    if (!read.startDepth || StartDepthTaken(*read.startDepth)) return {};
    return "line " + NamesOf(group) + ": " + StartDepthNotTakenText(*read.startDepth, groundUp, read.inv);
}

std::string InflowReplacedText(const cad::XDataList& held, const cad::XDataList& given) {
    std::vector<std::pair<std::string, std::string>> replaced;   // as given, as held
    auto number = [&](int k, const char* name, int decimals) {
        const std::optional<float> was = SingleItem(held, k), now = SingleItem(given, k);
        if (was && now) {
            if (*was == *now) return;
            auto [a, b] = Shown(*was, *now, decimals);
            replaced.emplace_back(name + (" " + b), a);
        } else if (was || now || ItemShown(held, k) != ItemShown(given, k)) {
            replaced.emplace_back(name + (" " + ItemShown(given, k)), "\"" + ItemShown(held, k) + "\"");
        }
    };
    auto code = [&](const cad::XDataList& g) {
        return static_cast<int>(g.Size()) > kCodeItem
                   ? std::string(common::Trim(RecordCode(g.values[static_cast<std::size_t>(kCodeItem)])))
                   : std::string();
    };
    number(9, "Dia", -1);
    if (code(held) != code(given)) replaced.emplace_back("code \"" + code(given) + "\"", "\"" + code(held) + "\"");
    number(10, "slope", -1);
    number(4, "area", -1);
    number(11, "start depth", 2);
    if (replaced.empty()) return {};
    std::vector<std::string> now, was;
    for (const auto& [a, b] : replaced) {
        now.push_back(a);
        was.push_back(b);
    }
    return "line " + NamesOf(given) + ": " + common::ListText(now) + " from its inflow block; its data held " +
           common::ListText(was);
}

bool WriteLineIntoInflowBlock(const cad::BlockReference& block, const cad::XDataList& group, double groundUp,
                              const InflowStart* loaded, std::string* said) {
    // Item 9 as the load finds it before the block's DIA.
    double dia = SingleItem(group, 9).value_or(0);
    bool changed = false;
    for (cad::Attribute a : block.GetAttributes()) {
        const InflowAttribute* gives = Gives(a);
        if (!gives) continue;
        const std::string text = a.TextString();
        const std::optional<double> value = AttributeNumber(text);
        const std::optional<float> want = SingleItem(group, gives->item);
        std::string wanted = text;
        if (gives->tag == InflowTag::Inv) {
            const std::optional<double> back =
                value ? std::optional<double>(groundUp - *value - dia / 1000.0) : std::nullopt;
            if (want && !(back && std::abs(*back) < 3.0e38 && common::ToSingle(*back) == *want))
                wanted = LevelText(groundUp, dia, *want);
            const std::string inv(common::Trim(text));
            if (loaded && !StartDepthTaken(loaded->depth) && inv == loaded->inv && wanted != text) {
                // What the design made of the block's depth (0) is no value to keep in its place.
                if (*want == 0.0f) {
                    if (said)
                        *said = "line " + NamesOf(group) + ": its inflow block keeps its INV " + inv + " " +
                                StartDepthNotTakenWhy(loaded->depth) +
                                "; the line's data holds the start depth 0 the design laid it with";
                    continue;
                }
                if (said)
                    *said = "line " + NamesOf(group) + ": its inflow block's INV " + inv +
                            ", which the design did not take " + StartDepthNotTakenWhy(loaded->depth) +
                            ", is replaced by " + wanted + " from the line's start depth " + HeldText(group, 11, 2);
            }
        } else {
            if (want && !(value && std::abs(*value) < 3.0e38 && common::ToSingle(*value) == *want))
                wanted = SingleText(*want);
            if (gives->tag == InflowTag::Dia) {
                // The load reads the block's DIA before its INV only where it is a number.
                if (const std::optional<double> given = AttributeNumber(wanted)) dia = *given;
            }
        }
        if (wanted == text) continue;
        a.SetTextString(wanted);
        changed = true;
    }
    return changed;
}

}  // namespace talvo::model
