#include "plan/annotation/set_data.h"

#include "cad/cad_errors.h"
#include "cad/entities/text.h"
#include "cad/procedures/drawing_stamp.h"
#include "common/format.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/dia_canal_tables.h"
#include "model/xdata_formats.h"
#include "plan/annotation/annotation_blocks.h"
#include "plan/annotation/label_rules.h"
#include "project/marker_writer.h"

namespace talvo::annotation {
namespace {

constexpr double kPi = common::kPi;

// A fixed-width record text as the line data holds it: every character,
// a field never assigned as blanks.
template <std::size_t N>
std::string Padded(const model::FixedText<N>& t) {
    std::string s = t.Str();
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// Items 1 to 3 and 5 to 16 from the record; item 4 (the own catchment area)
// keeps what the drawing holds. A short group is completed first.
void WriteRecordItems(cad::XDataList& g, const model::SewerLine& s) {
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
    text(1, Padded(s.St1));
    text(2, Padded(s.St2));
    real(3, s.QaddSub);
    real(5, s.C);
    real(6, s.Drop);
    real(7, s.InletTime);
    text(8, Padded(s.LatName));
    real(9, s.Dia);
    real(10, s.Slope);
    real(11, s.Mindep);
    real(12, s.SlopeIn);
    real(13, s.Period);
    real(14, s.InvUp);
    text(15, Padded(s.Status));
    text(16, Padded(s.Conduit));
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

class SetDataRun {
public:
    SetDataRun(AnnotationContext& ctx, const DateNow& now) : ctx_(ctx), rep_(ctx.reporter), now_(now) {}

    CommandOutcome Run() {
        model::ProjectData& d = ctx_.data;
        rep_.LogMessage("Active Document =" + ctx_.doc.Name());
        rep_.LogMessage("Set data to plan");
        if (d.LineCount <= 0) {
            rep_.LogMessage("Set Data: no network lines are loaded; run Get Data and Solve first");
            return CommandOutcome::Refused;
        }
        for (std::string_view layer : kSetDataLayers) AddLayer(ctx_.doc, layer);
        Clear();
        RedrawTables();
        rep_.SetStatus("Set SEWER data");
        rep_.SetProgress(0);
        const RecordLines lines(ctx_);
        std::int64_t skipped = 0;
        for (std::int32_t i = 1; i <= d.LineCount; ++i) {
            if (!WriteLine(lines, i)) ++skipped;
            if (ctx_.esc.EscPressed()) {
                model::EndCancelled(ctx_, true);
                return CommandOutcome::Cancelled;
            }
        }
        model::ClearPanels(rep_);
        Stamp();
        rep_.LogMessage("Set data...");
        if (skipped > 0) {
            rep_.LogMessage("Set Data: " + std::to_string(skipped) + " of " + std::to_string(d.LineCount) +
                            " lines were not written (see above)");
            return CommandOutcome::Stopped;
        }
        return CommandOutcome::Done;
    }

private:
    // Only what earlier runs of this command drew goes; the diameter circles
    // and the project marker are replaced by their own writers below.
    void Clear() {
        cad::SelectionSet set = MakeSelectionSet(ctx_.doc, "TEST3");
        set.Select(cad::SelectMode::All, {{0, "TEXT,INSERT"}});
        rep_.SetStatus("Clear Text");
        EraseMarked(rep_, set.Entities(), kSetDataMark);
        rep_.SetPercentText("");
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
        try {
            cad::EnsureDictionaryRecord(ctx_.doc, cad::kStampDictionary, cad::kStampRecord);
            if (now_) cad::StampLastDate(ctx_.doc, now_);
            else cad::StampLastDate(ctx_.doc);
        } catch (const cad::NotSupportedByRelease&) {
            rep_.LogMessage("The date of this Set Data cannot be kept in a drawing of this release");
        }
    }

    cad::Text Label(std::string_view text, const cad::Point3& at, double height, std::string_view layer) {
        cad::Text t = ctx_.doc.ModelSpace().AddText(text, at, height);
        t.SetLayer(layer);
        Mark(t, kSetDataMark);
        return t;
    }

    bool WriteLine(const RecordLines& lines, std::int32_t i) {
        model::ProjectData& d = ctx_.data;
        const model::SewerLine& s = d.SewerLines[static_cast<std::size_t>(i)];
        rep_.ReportProgress(i, d.LineCount);
        const std::optional<cad::Line> found = lines.Of(i);
        if (!found) {
            rep_.LogMessage("Set Data: the line " + LineName(s) + " is no longer in the drawing; skipped");
            return false;
        }
        cad::Line line = *found;
        cad::XDataList g = line.GetXData(model::kLineApp);
        if (g.Size() < 2) {
            rep_.LogMessage("Set Data: the line " + LineName(s) + " has no line data; skipped");
            return false;
        }
        const cad::Point3 p1 = line.StartPoint(), p2 = line.EndPoint();
        if (std::abs(p1.x - s.X1) < 1 && std::abs(p1.y - s.Y1) < 1 && std::abs(p2.x - s.X2) < 1 &&
            std::abs(p2.y - s.Y2) < 1) {
            WriteRecordItems(g, s);
            line.SetXData(g);
        }
        DrawLabels(line, s, Items{g}, p1, p2);
        const model::LineLink& link = d.LineLinks[static_cast<std::size_t>(i)];
        PlaceStation(i, link, p1);
        if (link.Down == 0) PlaceOutfall(line, s, p2);
        return true;
    }

    void DrawLabels(const cad::Line& line, const model::SewerLine& s, const Items& item, const cad::Point3& p1,
                    const cad::Point3& p2) {
        const common::SegmentAngle dir = common::CalcSegmentAngle(p1.x, p1.y, p2.x, p2.y);
        const double reading = ReadingRadians(dir.degrees, kPi);
        const cad::Point3 n = OffsetNormal(dir.radians);
        const cad::Point3 m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0};
        auto along = [&](double k) { return cad::Point3{m.x + k * n.x, m.y + k * n.y, 0}; };
        const float h = s.GrUp - s.InvUp;
        const int colour = line.Color();

        const std::string depth = "h=" + DoubleText(Rounded(h, 2));
        if (s.InvUp > 0 && s.Len >= 1) {
            cad::Text t = Label(depth, p1, s.Dia / 10000 + 0.6, "OUT-TEXT");
            t.SetRotation(45 * kPi / 180);
            t.SetColor(DepthLabelColour(h));
        } else if (s.InvUp != 0 && s.Len < 1) {
            cad::Text t = Label(depth, {p1.x - 2, p1.y - 4, p1.z}, s.Dia / 10000 + 1.05, "OUT-TEXT");
            t.SetColor(DepthLabelColour(h));
        }

        Label(item.Text(8), along(5), 1.5, "LATRAL").SetRotation(reading);

        const std::string size = IsPlainCanalCode(item.Text(16)) ? "U" + common::FormatNumber(item.Number(9), 2)
                                                                  : "%%C" + item.Text(9);
        cad::Text dia = s.Len >= 5 ? Label(size, along(-3), 1.1, "OUT-Dia") : Label(size, along(-1), 0.6, "OUT-Dia");
        dia.SetRotation(reading);
        dia.SetColor(colour);

        const double rising = 1 + item.Number(9) / 10000;
        const double perMille = common::RoundHalfEven(item.Number(10) * 10000) / 10;
        cad::Text slope = Label("S=" + DoubleText(perMille), along(2.4), rising, "OUT-slope");
        slope.SetRotation(reading);
        slope.SetColor(colour);

        cad::Text length = Label("L=" + DoubleText(Rounded(s.Len, 2)), along(4.4), rising, "OUT-len");
        length.SetRotation(reading);
        length.SetColor(colour);

        Label(item.Text(1), p1, 1, "MH-TEXT").SetColor(colour);
        Label("X=" + common::FormatNumber(p1.x, 2), {p1.x + 4, p1.y + 4, p1.z}, 1.5, "Cordinate");
        Label("Y=" + common::FormatNumber(p1.y, 2), {p1.x + 4, p1.y + 2, p1.z}, 1.5, "Cordinate");
    }

    bool Canal(std::int32_t i) const {
        return ctx_.data.IsLine(i) && IsCanalCode(ctx_.data.SewerLines[static_cast<std::size_t>(i)].Conduit.View());
    }

    cad::BlockReference Insert(std::string_view block, const cad::Point3& at, double rotation) {
        cad::BlockReference b = InsertDefining(ctx_.doc, block, at, rotation, [&] { DefineSetDataBlocks(ctx_.doc); });
        Mark(b, kSetDataMark);
        return b;
    }

    static std::string Coordinate(const char* prefix, double v) {
        return prefix + std::string(common::Trim(common::FormatNumber(v, 2)));
    }

    void PlaceStation(std::int32_t i, const model::LineLink& link, const cad::Point3& p1) {
        const model::SewerLine& s = ctx_.data.SewerLines[static_cast<std::size_t>(i)];
        const double cumLen = ctx_.data.LineResults[static_cast<std::size_t>(i)].CumLen;
        const bool canal = Canal(i), upCanal = Canal(link.Up);
        cad::BlockReference b = Insert(canal && upCanal ? kCanalStationBlock : kStationBlock, p1, 0);
        const char* type = link.Up == 0          ? "Start"
                           : canal && upCanal    ? "Change"
                           : canal               ? "Outlet"
                           : upCanal             ? "inlet"
                                                 : "Manhole";
        FillAttributes(b, [&](std::string_view tag) -> std::optional<std::string> {
            if (tag == "STATION") return std::string(common::Trim(s.St1.Content()));
            if (tag == "KM") return common::FormatStation(cumLen);
            if (tag == "X") return Coordinate("X=", p1.x);
            if (tag == "Y") return Coordinate("Y=", p1.y);
            if (tag == "TYPE") return std::string(type);
            return std::nullopt;
        });
    }

    void PlaceOutfall(const cad::Line& line, const model::SewerLine& s, const cad::Point3& p2) {
        cad::BlockReference out = Insert(kOutfallBlock, p2, line.Angle());
        out.SetLayer("OUT-TEXT");
        FillAttributes(out, [&](std::string_view tag) -> std::optional<std::string> {
            if (tag == "DIA") return SingleText(s.Dia);
            if (tag == "SLOPE") return SingleText(s.Slope);
            if (tag == "X") return Coordinate("X=", p2.x);
            if (tag == "Y") return Coordinate("Y=", p2.y);
            if (tag == "TYPE") return std::string("Outfall");
            return std::nullopt;
        });
        cad::BlockReference end = Insert(kCanalStationBlock, p2, 0);
        FillAttributes(end, [&](std::string_view tag) -> std::optional<std::string> {
            if (tag == "STATION") return std::string(common::Trim(s.St2.Content()));
            if (tag == "KM") return common::FormatStation(0);
            if (tag == "X") return Coordinate("X=", p2.x);
            if (tag == "Y") return Coordinate("Y=", p2.y);
            return std::nullopt;
        });
    }

    AnnotationContext& ctx_;
    cad::Reporter& rep_;
    const DateNow& now_;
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
