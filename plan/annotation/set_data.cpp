#include "plan/annotation/set_data.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/text.h"
#include "cad/space.h"
#include "common/format.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/dia_canal_tables.h"
#include "model/drawing_stamps.h"
#include "model/imported_lines.h"
#include "model/inflow_blocks.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"
#include "project/marker_writer.h"

namespace talvo::annotation {
namespace {

constexpr double kPi = common::kPi;

// Items 1 to 3 and 5 to 16 from the record, the mark of placed levels
// (item 17), the time a design gave the line (item 18) and the print of the
// network above it that the time is for (item 19); item 4 (the own
// catchment area) keeps what the drawing holds. A short group is completed
// first.
void WriteRecordItems(cad::XDataList& g, const model::SewerLine& s, float designTime) {
    while (static_cast<int>(g.Size()) <= model::kLineXDataItems) {
        const int k = static_cast<int>(g.Size());
        const bool text = model::IsLineTextItem(k);
        g.codes.push_back(text ? model::kTextCode : model::kRealCode);
        g.values.emplace_back(text ? cad::XValue(std::string()) : cad::XValue(0.0));
    }
    auto text = [&](int k, std::string v) {
        g.codes[k] = model::kTextCode;
        g.values[k] = cad::XValue(std::move(v));
    };
    auto real = [&](int k, float v) {
        g.codes[k] = model::kRealCode;
        g.values[k] = cad::XValue(static_cast<double>(v));
    };
    text(1, s.St1.Blanked());
    text(2, s.St2.Blanked());
    real(3, s.QaddSub);
    real(5, s.C);
    real(6, s.Drop);
    real(7, s.InletTime);
    text(8, s.LatName.Blanked());
    real(9, s.Dia);
    real(10, s.Slope);
    real(11, s.Mindep);
    real(12, s.SlopeIn);
    real(13, s.Period);
    real(14, s.InvUp);
    text(15, s.Status.Blanked());
    text(16, s.Conduit.Blanked());
    // Levels the design placed stay placed after a load.
    model::WritePlacedLevel(g, s);
    // A check after a load keeps it, as it keeps a design's time.
    model::WriteDesignTime(g, designTime, s.TimeNetwork);
}

// The items of the drawing's group that the record does not give (the
// application's name, item 4 and any beyond 16), as ReadXData reads them;
// the others are left for WriteRecordItems to fill.
void ReadKeptItems(const cad::XDataView& v, cad::XDataList& g) {
    g.codes.assign(v.Size(), 0);
    g.values.resize(v.Size());
    for (std::size_t k = 0; k < v.Size(); ++k) {
        if (k != 0 && k != 4 && k <= static_cast<std::size_t>(model::kLineXDataItems)) continue;
        g.codes[k] = v.Code(k);
        g.values[k] = v.Value(k);
    }
}

// Item k of the group as the labels use it.
struct Items {
    const cad::XDataList& g;
    const cad::XValue& At(int k) const {
        static const cad::XValue kNone;
        return static_cast<int>(g.Size()) > k ? g.values[static_cast<std::size_t>(k)] : kNone;
    }
    std::string Text(int k) const {
        const cad::XValue& v = At(k);
        return v.IsText() ? v.AsText() : SingleText(v.ToNumber().value_or(0));
    }
    double Number(int k) const { return At(k).ToNumber().value_or(0); }
};

// Lines are written in passes of this many: the labels of a pass are drawn
// layer by layer, then its blocks; Esc is read after each pass.
constexpr std::int32_t kLinesPerPass = 64;

// Where the labels of a line go: its ends, its plan midpoint, the normal
// the labels along it are offset by, and their reading angle (radians).
struct LabelFrame {
    cad::Point3 p1, p2, m, n;
    double reading = 0;
};

LabelFrame FrameOf(const cad::Line& line) {
    LabelFrame f;
    f.p1 = line.StartPoint();
    f.p2 = line.EndPoint();
    const common::SegmentAngle dir = common::CalcSegmentAngle(f.p1.x, f.p1.y, f.p2.x, f.p2.y);
    f.reading = ReadingRadians(dir.degrees, kPi);
    f.n = OffsetNormal(dir.radians);
    f.m = model::PlanMidpoint(line);
    return f;
}

cad::Point3 Along(const LabelFrame& f, double k) { return {f.m.x + k * f.n.x, f.m.y + k * f.n.y, 0}; }

// Where each label lies: along the line, by its offset on the normal; at
// the start point, shifted in drawing units.
constexpr double kLateralOffset = 5, kDiaOffset = -3, kShortDiaOffset = -1, kSlopeOffset = 2.4, kLengthOffset = 4.4;
struct Shift {
    double dx, dy;
    cad::Point3 From(const cad::Point3& p) const { return {p.x + dx, p.y + dy, p.z}; }
};
constexpr Shift kShortDepthShift{-2, -4}, kXShift{4, 4}, kYShift{4, 2};

// Every place where Set Data puts an item of the line, whichever of the
// alternatives its record chooses: the labels and the station block at the
// start, and at the end of an outlet line its outfall and station blocks.
void SetDataPlaces(const cad::Line& line, bool outlet, const OutsidePlaces::AddPlace& add) {
    const LabelFrame f = FrameOf(line);
    for (const cad::Point3& p : {f.p1, kShortDepthShift.From(f.p1), Along(f, kLateralOffset), Along(f, kDiaOffset),
                                 Along(f, kShortDiaOffset), Along(f, kSlopeOffset), Along(f, kLengthOffset),
                                 kXShift.From(f.p1), kYShift.From(f.p1)})
        add(p);
    if (outlet) add(f.p2);
}

// One line of a pass: its entity, its data as written, and where its labels go.
struct LineWork : LabelFrame {
    std::int32_t i = 0;
    cad::Line line;
    std::uint64_t handle = 0;   // the line's, which its items' marks name
    cad::XDataList g;
    int colour = 0;
};

// How far the line lies from where its record says (the farther of its two
// ends), when one of its end coordinates lies 1 or more from the record's,
// which the loader rounds to whole numbers: then the record is not this
// line's as drawn. Nothing when the line lies where its record says.
std::optional<double> AwayFromRecord(const LabelFrame& w, const model::SewerLine& s) {
    if (std::abs(w.p1.x - s.X1) < 1 && std::abs(w.p1.y - s.Y1) < 1 && std::abs(w.p2.x - s.X2) < 1 &&
        std::abs(w.p2.y - s.Y2) < 1)
        return std::nullopt;
    return std::max(std::hypot(w.p1.x - s.X1, w.p1.y - s.Y1), std::hypot(w.p2.x - s.X2, w.p2.y - s.Y2));
}

// The engineer's current layer, given back however the run ends.
class CurrentLayer {
public:
    explicit CurrentLayer(cad::CadDoc& doc) : doc_(doc), layer_(doc.ActiveLayer()) {}
    ~CurrentLayer() {
        try {
            Restore();
        } catch (...) {
        }
    }
    void Restore() const {
        if (doc_.ActiveLayer() == layer_) return;
        if (doc_.Layers().Find(layer_)) doc_.SetActiveLayer(layer_);
        else doc_.SetActiveLayer(AddLayer(doc_, "0"));   // the drawing named a layer it lacks
    }

private:
    cad::CadDoc& doc_;
    std::string layer_;
};

class SetDataRun {
public:
    SetDataRun(AnnotationContext& ctx, const DateNow& now) : ctx_(ctx), rep_(ctx.reporter), now_(now) {}

    CommandOutcome Run() {
        model::ProjectData& d = ctx_.data;
        rep_.LogMessage("Active Document =" + ctx_.doc.Name());
        rep_.LogMessage("Set data to plan");
        if (!RecordsLoaded(d)) {
            rep_.LogMessage("Set Data: no network lines are loaded; run Get Data and Solve first");
            return CommandOutcome::Refused;
        }
        if (model::RefuseImportedLines(d, rep_, ctx_.prompter, "Set Data")) return CommandOutcome::Refused;
        for (std::string_view layer : kSetDataLayers) AddLayer(ctx_.doc, layer);
        const RecordLines lines(ctx_);
        Clear(lines);
        for (const model::InflowBlock& b : model::FindInflowBlocks(ctx_.doc)) inflowBlocks_.emplace(b.line.Handle(), b.block);
        FindOutfalls(lines);
        RedrawTables();
        rep_.SetStatus("Set SEWER data");
        rep_.SetProgress(0);
        const CurrentLayer current(ctx_.doc);
        // The batch takes the current layer once, for the blocks: labels name
        // their layer, and the blocks of a pass are placed after the layer is
        // given back, so the batch's copy stays right.
        current.Restore();
        batch_.emplace(ctx_.doc.ModelSpace());
        // One pass's lines, kept from pass to pass with the room of their lists.
        std::vector<LineWork> pass(kLinesPerPass);
        for (std::int32_t first = 1; first <= d.LineCount; first += kLinesPerPass) {
            const std::int32_t last = std::min(d.LineCount, first + kLinesPerPass - 1);
            std::size_t written = 0;
            for (std::int32_t i = first; i <= last; ++i)
                if (WriteLineData(lines, i, pass[written])) ++written;
            const std::span<const LineWork> work(pass.data(), written);
            DrawLabels(work);
            current.Restore();
            for (const LineWork& w : work) PlaceBlocks(w);
            if (ctx_.esc.EscPressed()) {
                SayStopped(last, last - static_cast<std::int32_t>(notWritten_));
                return CommandOutcome::Cancelled;
            }
        }
        model::ClearPanels(rep_);
        Stamp();
        // Every line still in the drawing as loaded holds its design now (a
        // line skipped or moved is not, and a load reads it anew).
        d.DesignNotInDrawing = false;
        rep_.LogMessage("Set data...");
        if (notWritten_ > 0) {
            rep_.LogMessage("Set Data: " + std::to_string(notWritten_) + " of " + std::to_string(d.LineCount) +
                            " lines were not written (see above)");
            return CommandOutcome::Stopped;
        }
        return CommandOutcome::Done;
    }

private:
    // Esc after line `at`, with `written` lines written whole: the earlier
    // labels of the others are erased and theirs not written yet, and the
    // drawing keeps no stamp of this run.
    void SayStopped(std::int32_t at, std::int32_t written) {
        const std::int32_t n = ctx_.data.LineCount;
        model::EndCancelledSaying(ctx_, "Set Data",
                                  "after line " + std::to_string(at) + " of " + std::to_string(n) + ": " +
                                      std::to_string(written) + " of " + std::to_string(n) +
                                      " lines written whole, the others without their labels and with the design "
                                      "data they had, the drawing not stamped; run Set Data again to write them "
                                      "whole");
    }

    // Only what earlier runs of this command drew goes, and of that not
    // what they drew for the lines of other packages; the diameter circles
    // and the project marker are replaced by their own writers below.
    void Clear(const RecordLines& lines) {
        const OutsidePlaces others(lines, SetDataPlaces);
        cad::SelectionSet set = MakeSelectionSet(ctx_.doc, "TEST3");
        set.Select(cad::SelectMode::All, {{0, "TEXT,INSERT"}});
        rep_.SetStatus("Clear Text");
        EraseMarked(rep_, set.Entities(), kSetDataMark, [&](const cad::Entity& e) { return others.Holds(e); });
        rep_.SetPercentText("");
    }

    // The outlets of the records at whose end the drawing's network ends
    // too. A line that ends where a line of the sewer layer starts is no
    // outlet, whatever the records' links say (a stopped run can leave them
    // empty): an outfall block there would be read as that line's inflow
    // block by the next load. Such a line is named.
    void FindOutfalls(const RecordLines& lines) {
        const model::ProjectData& d = ctx_.data;
        outfall_.assign(static_cast<std::size_t>(d.LineCount) + 1, false);
        for (std::int32_t i = 1; i <= d.LineCount; ++i) {
            if (!Outlet(d.LineLinks[static_cast<std::size_t>(i)])) continue;
            const std::optional<cad::Line> line = lines.Of(i);
            if (!line) continue;   // skipped by the line pass, which says so
            const std::optional<cad::Line> next =
                model::LineStartingNear(ctx_.doc, line->EndPoint(), ctx_.sewerLayer, line->Handle());
            if (!next) {
                outfall_[static_cast<std::size_t>(i)] = true;
                continue;
            }
            rep_.LogMessage("Set Data: the line " + LineName(d.SewerLines[static_cast<std::size_t>(i)]) +
                            " is an outlet in the records, but the line " + NameOf(lines, *next) +
                            " starts at its end in the drawing: no outfall block is drawn there (run Solve to link "
                            "the network as drawn)");
        }
    }

    // A line of the drawing as the log names it: by its record, else by the
    // manhole names of its data, else by where it starts.
    std::string NameOf(const RecordLines& lines, const cad::Line& line) const {
        if (const std::int32_t r = lines.RecordOf(line); r > 0)
            return LineName(ctx_.data.SewerLines[static_cast<std::size_t>(r)]);
        model::SewerLine s;
        try {
            const cad::XDataList g = line.GetXData(model::kLineApp);
            if (g.Size() > 2) model::ReadLineXData(g, s, false);
        } catch (const std::exception&) {
            // Data the line's own load will refuse: its place serves.
        }
        if (!s.St1.Trimmed().empty() || !s.St2.Trimmed().empty()) return LineName(s);
        return "at " + model::PlanPointText(line.StartPoint());
    }

    void RedrawTables() {
        const model::ProjectData& d = ctx_.data;
        // Without a loaded table the circles of the drawing are the only copy: keep them.
        if (d.DiaCount > 0) {
            try {
                model::WriteDiaTableToDrawing(d, ctx_.doc);
            } catch (const std::exception& e) {
                ctx_.prompter.Message(e.what());
            }
        }
        project::setacad(ctx_.doc, d, ctx_.prompter);
    }

    void Stamp() {
        const bool kept = now_ ? model::StampLastSet(ctx_.doc, now_) : model::StampLastSet(ctx_.doc);
        if (!kept)
            rep_.LogMessage("The date of this Set Data is not kept: " + model::NoMarkerForStamps() +
                            " to hold it; the line data and labels are written all the same");
    }

    // Makes the layer current for the labels that the batch cannot take,
    // and gives its spelling for those it takes.
    std::string_view UseLayer(std::string_view layer) {
        ctx_.doc.SetActiveLayer(layer);
        return batch_->Layer(layer);
    }

    // A marked text on the layer UseLayer gave, turned (radians) and
    // coloured when asked. Once the mark is made it is built whole with
    // the mark; the first one, and one whose values a setter refuses, takes
    // the Space call and the setters, which register the mark's application
    // or refuse as they always did.
    void Label(const LineWork& w, std::string_view text, const cad::Point3& at, double height, std::string_view layer,
               std::optional<double> rotation = std::nullopt, std::optional<int> colour = std::nullopt) {
        const cad::XDataGroup* mark = mark_.Made(w.handle);
        const std::optional<double> degrees =
            rotation ? std::optional<double>(*rotation * cad::kDegPerRad) : std::nullopt;
        if (mark && (!degrees || std::isfinite(*degrees)) && (!colour || (*colour >= 0 && *colour <= 256))) {
            cad::EntityBatch::TextLook look;
            look.height = height;
            look.rotation = degrees;
            look.layer = layer;
            look.colour = colour.value_or(cad::kColorByLayer);
            look.xdata = mark;
            batch_->AddText(text, at, look);
            return;
        }
        cad::Text t = ctx_.doc.ModelSpace().AddText(text, at, height);
        mark_(t, w.handle);
        if (rotation) t.SetRotation(*rotation);
        if (colour) t.SetColor(*colour);
    }

    // Rewrites the line's data from its record and works out where its labels go.
    bool WriteLineData(const RecordLines& lines, std::int32_t i, LineWork& w) {
        model::ProjectData& d = ctx_.data;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        rep_.ReportProgress(i, d.LineCount);
        const std::optional<cad::Line> found = lines.Of(i);
        if (!found) {
            ++notWritten_;
            rep_.LogMessage("Set Data: the line " + LineName(s) + " is no longer in the drawing; skipped (run Get Data and Solve again "
                            "to load the drawing as it is)");
            return false;
        }
        w.i = i;
        w.line = *found;
        w.handle = w.line.Handle();
        const cad::Record& rec = *w.line.record();
        const cad::XDataView stored(rec, model::kLineApp);
        if (stored.Size() < 2) {
            ++notWritten_;
            rep_.LogMessage("Set Data: the line " + LineName(s) + " has no line data; skipped (run Edit to give it its data, then Get "
                            "Data and Solve)");
            return false;
        }
        static_cast<LabelFrame&>(w) = FrameOf(w.line);
        if (const std::optional<double> away = AwayFromRecord(w, s)) {
            // The record's design is for the line where it lay at the load,
            // not for one drawn elsewhere since: its data stay, and its
            // labels show them.
            ++notWritten_;
            cad::ReadXData(rec, model::kLineApp, w.g);
            rep_.LogMessage("Set Data: the line " + LineName(s) + " is not written: its record's end points lie " +
                            std::string(common::Trim(common::FormatNumber(*away, 2))) +
                            " away from the drawn line, so its labels show the data the line holds (run Get Data "
                            "and Solve again to load the drawing as it is)");
        } else {
            ReadKeptItems(stored, w.g);
            WriteRecordItems(w.g, s, d.DesignTime(i));
            w.line.SetXData(lineGroup_, w.g);
            // A line's inflow block gives it its values on every load: it takes the line's own.
            const auto [from, to] = inflowBlocks_.equal_range(w.handle);
            const model::InflowStart* loaded = model::FindInflowStart(d, i);
            for (auto it = from; it != to; ++it) {
                std::string said;
                model::WriteLineIntoInflowBlock(it->second, w.g, w.p1.z, loaded, &said);
                if (!said.empty()) rep_.LogMessage("Set Data: " + said);
            }
        }
        w.colour = w.line.Color();
        return true;
    }

    // The labels of a pass of lines, layer by layer: each is drawn on the
    // current layer, set once per layer.
    void DrawLabels(std::span<const LineWork> work) {
        const model::ProjectData& d = ctx_.data;
        auto record = [&](const LineWork& w) -> const model::SewerLine& {
            return d.SewerLines[static_cast<std::size_t>(w.i)];
        };

        std::string_view layer = UseLayer("OUT-TEXT");
        for (const LineWork& w : work) {
            const model::SewerLine& s = record(w);
            const float h = s.GrUp - s.InvUp;
            const std::string depth = "h=" + DoubleText(Rounded(h, 2));
            if (s.InvUp > 0 && s.Len >= 1)
                Label(w, depth, w.p1, s.Dia / 10000 + 0.6, layer, 45 * kPi / 180, DepthLabelColour(h));
            else if (s.InvUp != 0 && s.Len < 1)
                Label(w, depth, kShortDepthShift.From(w.p1), s.Dia / 10000 + 1.05, layer, std::nullopt,
                      DepthLabelColour(h));
        }
        layer = UseLayer("LATRAL");
        for (const LineWork& w : work) Label(w, Items{w.g}.Text(8), Along(w, kLateralOffset), 1.5, layer, w.reading);
        layer = UseLayer("OUT-Dia");
        for (const LineWork& w : work) {
            const Items item{w.g};
            const std::string size = IsPlainCanalCode(item.Text(16)) ? "U" + common::FormatNumber(item.Number(9), 2)
                                                                      : "%%C" + item.Text(9);
            const bool longLine = record(w).Len >= 5;
            Label(w, size, Along(w, longLine ? kDiaOffset : kShortDiaOffset), longLine ? 1.1 : 0.6, layer, w.reading,
                  w.colour);
        }
        layer = UseLayer("OUT-slope");
        for (const LineWork& w : work) {
            const Items item{w.g};
            const double perMille = common::RoundHalfEven(item.Number(10) * 10000) / 10;
            Label(w, "S=" + DoubleText(perMille), Along(w, kSlopeOffset), 1 + item.Number(9) / 10000, layer, w.reading,
                  w.colour);
        }
        layer = UseLayer("OUT-len");
        for (const LineWork& w : work)
            Label(w, "L=" + DoubleText(Rounded(record(w).Len, 2)), Along(w, kLengthOffset),
                  1 + Items{w.g}.Number(9) / 10000, layer, w.reading, w.colour);
        layer = UseLayer("MH-TEXT");
        for (const LineWork& w : work) Label(w, Items{w.g}.Text(1), w.p1, 1, layer, std::nullopt, w.colour);
        layer = UseLayer("Cordinate");
        for (const LineWork& w : work) {
            Label(w, "X=" + common::FormatNumber(w.p1.x, 2), kXShift.From(w.p1), 1.5, layer);
            Label(w, "Y=" + common::FormatNumber(w.p1.y, 2), kYShift.From(w.p1), 1.5, layer);
        }
    }

    void PlaceBlocks(const LineWork& w) {
        const model::ProjectData& d = ctx_.data;
        const model::LineLink& link = d.LineLinks[static_cast<std::size_t>(w.i)];
        PlaceStation(w, link);
        if (outfall_[static_cast<std::size_t>(w.i)]) PlaceOutfall(w);
    }

    bool Canal(std::int32_t i) const {
        return ctx_.data.IsLine(i) && IsCanalCode(ctx_.data.SewerLines[static_cast<std::size_t>(i)].Conduit.View());
    }

    // A marked block reference on `layer` (empty: the current one) whose
    // attributes `valueOf` fills by tag. Built whole once the mark is made,
    // unless a text would be refused; then the Space call, the mark, SetLayer
    // and FillAttributes, which refuse as they always did.
    void Insert(const LineWork& w, std::string_view block, const cad::Point3& at, double rotation,
                std::string_view layer, const TagValue& valueOf, bool plainTexts) {
        if (const cad::XDataGroup* mark = mark_.Made(w.handle); mark && plainTexts) {
            cad::EntityBatch::InsertLook look;
            if (!layer.empty()) look.layer = batch_->Layer(layer);
            look.xdata = mark;
            look.text = [&](std::string_view tag) { return valueOf(common::ToUpper(common::Trim(tag))); };
            try {
                batch_->InsertBlock(at, block, 1, 1, 1, rotation, nullptr, &look);
            } catch (const cad::BlockNotDefined&) {
                DefineSetDataBlocks(ctx_.doc);
                batch_->InsertBlock(at, block, 1, 1, 1, rotation, nullptr, &look);
            }
            return;
        }
        cad::BlockReference b = InsertDefining(ctx_.doc, block, at, rotation, [&] { DefineSetDataBlocks(ctx_.doc); });
        mark_(b, w.handle);
        if (!layer.empty()) b.SetLayer(layer);
        FillAttributes(b, valueOf);
    }

    // A station name an attribute can hold (one line).
    template <std::size_t N>
    static bool OneLine(const model::FixedText<N>& t) {
        return t.View().find_first_of("\r\n") == std::string_view::npos;
    }

    static std::string Coordinate(const char* prefix, double v) {
        return prefix + std::string(common::Trim(common::FormatNumber(v, 2)));
    }

    void PlaceStation(const LineWork& w, const model::LineLink& link) {
        const std::int32_t i = w.i;
        const cad::Point3& p1 = w.p1;
        const model::SewerLine& s = ctx_.data.SewerLines[static_cast<std::size_t>(i)];
        const double cumLen = ctx_.data.LineResults[static_cast<std::size_t>(i)].CumLen;
        const bool canal = Canal(i), upCanal = Canal(link.Up);
        const char* type = link.Up == 0          ? "Start"
                           : canal && upCanal    ? "Change"
                           : canal               ? "Outlet"
                           : upCanal             ? "inlet"
                                                 : "Manhole";
        Insert(w, canal && upCanal ? kCanalStationBlock : kStationBlock, p1, 0, {},
               [&](std::string_view tag) -> std::optional<std::string> {
                   if (tag == "STATION") return std::string(common::Trim(s.St1.Content()));
                   if (tag == "KM") return common::FormatStation(cumLen);
                   if (tag == "X") return Coordinate("X=", p1.x);
                   if (tag == "Y") return Coordinate("Y=", p1.y);
                   if (tag == "TYPE") return std::string(type);
                   return std::nullopt;
               },
               OneLine(s.St1));
    }

    void PlaceOutfall(const LineWork& w) {
        const model::SewerLine& s = ctx_.data.SewerLines[static_cast<std::size_t>(w.i)];
        const cad::Point3& p2 = w.p2;
        Insert(w, kOutfallBlock, p2, w.line.Angle(), "OUT-TEXT",
               [&](std::string_view tag) -> std::optional<std::string> {
                   if (tag == "DIA") return SingleText(s.Dia);
                   if (tag == "SLOPE") return SingleText(s.Slope);
                   if (tag == "X") return Coordinate("X=", p2.x);
                   if (tag == "Y") return Coordinate("Y=", p2.y);
                   if (tag == "TYPE") return std::string("Outfall");
                   return std::nullopt;
               },
               true);
        Insert(w, kCanalStationBlock, p2, 0, {},
               [&](std::string_view tag) -> std::optional<std::string> {
                   if (tag == "STATION") return std::string(common::Trim(s.St2.Content()));
                   if (tag == "KM") return common::FormatStation(0);
                   if (tag == "X") return Coordinate("X=", p2.x);
                   if (tag == "Y") return Coordinate("Y=", p2.y);
                   return std::nullopt;
               },
               OneLine(s.St2));
    }

    AnnotationContext& ctx_;
    cad::Reporter& rep_;
    const DateNow& now_;
    Marker mark_{ctx_.doc, kSetDataMark};
    cad::XDataGroup lineGroup_;   // writes the line data, registering its application once
    std::optional<cad::EntityBatch> batch_;   // the labels and blocks, once the layers are there
    std::unordered_multimap<std::uint64_t, cad::BlockReference> inflowBlocks_;   // by the line they give values to
    std::vector<bool> outfall_;   // by record: the line gets an outfall block at its end
    std::int64_t notWritten_ = 0;   // lines whose data this run left as they were
};

}  // namespace

CommandOutcome SetData(AnnotationContext& ctx, const DateNow& now) {
    try {
        return SetDataRun(ctx, now).Run();
    } catch (const std::exception& e) {
        return model::EndFailed(ctx, e);
    }
}

}  // namespace talvo::annotation
