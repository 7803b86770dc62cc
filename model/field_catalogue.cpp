#include "model/field_catalogue.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/format.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::model {

namespace {

struct Headers {
    const char* head1;   // nullptr: the field has no header
    const char* head2;
};

// The system's own header texts, misspellings included. "" is a header line
// of nine blanks.
constexpr Headers kHeaders[101] = {
    {nullptr, nullptr},
    {"  St1", "  From"},           // 1
    {"  St2", "   To"},
    {"Area(ha)", "   Sub"},
    {" Area(ha)", "  Total"},
    {" C Value", ""},              // 5
    {" Drop", "  (m)"},
    {" Inlet", " Time(m)"},
    {" Period", "  Year"},
    {" Conduit", "  Type"},
    {" C mean", ""},               // 10
    {"  Qsw", "  (l/s)"},
    {"  Vsw", "  (m/s)"},
    {"  CT", "  (min)"},
    {" Water", "  Depth"},
    {"  Inten.", " (mm/hr)"},      // 15
    {" Qinflow1", "  (l/s)"},
    {"Qmax(big)", "  (l/s)"},
    {"Vmax(big)", "  (m/s)"},
    {" H/D(big)", "   Max"},
    {"Qavg(end)", "  (l/s)"},      // 20
    {"Vavg(end)", "  (m/s)"},
    {" H/D(end)", "   Avg"},
    {"Kmax(end)", "  Factor"},
    {"  Qinf.2", "  (l/s)"},
    {" Qinflow2", "  (l/s)"},      // 25
    {nullptr, nullptr},
    {"Qmax(end)", "  (l/s)"},
    {"Vmax(end)", "  (m/s)"},
    {" H/D(end)", "  Max"},
    {"Qadd(l/s)", "  Total"},      // 30
    {"Dia & bed", " (mm&mm)"},
    {"  Slope", "  (m/m)"},
    {"    n", " Manning"},
    {"  Qfull", "  (l/s)"},
    {"  Vfull", "  (m/s)"},        // 35
    {"SelfClean", "  Slope"},
    {" Gr.Elv.", "    Up"},
    {" Gr.Elv.", "  down"},
    {"Gr.Slope", "  (m/m)"},
    {" Lenght", "   (m)"},         // 40
    {" inv.Elv.", "    Up"},
    {" inv.Elv.", "  End"},
    {" Depth(m)", "    Up"},
    {" Depth(m)", "   End"},
    {" C2", ""},                   // 45
    {"  Len.(m)", " Depth<2"},
    {"  Len.(m)", " 2<Dep<3"},
    {"  Len.(m)", " 3<Dep<4"},
    {"  Len.(m)", " 4<Dep<5"},
    {"  Len.(m)", " Depth>5"},     // 50
    {"  Cost", "  unit/m"},
    {" Lateral", "    #"},
    {"   DWG", "    #"},
    {"  Status", ""},
    {"Qadd(l/S)", "  Sub"},        // 55
    {" Qpeak", " (l/s)"},
    {" Mindep", "  (m)"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"   Dia", "  (mm)"},          // 60
    {"  Mins", "  (m/m)"},
    {" Maxvel.", "  (m/s)"},
    {" H/D max", ""},
    {"   n", "  Coef."},
    {"Pipeprice", "  (/m)"},       // 65
    {"Pipe Cons", "  (/m)"},
    {" Mh Cons.", "  (/m)"},
    {" Bed", " Width(m)"},
    {"  Mins", "  (m/m)"},
    {" Maxvel", "  (m/s)"},        // 70
    {" H/B max", ""},
    {"  n", "  Coef."},
    {" Mindep", "  (m)"},
    {"(FB)Free", " Board(m)"},
    {"  Drop", "   (m)"},          // 75
    {"  Drop1", "   (m)"},         // stands in for a header kept in a legacy code page
    {"  Drop2", "  L1(m)"},        // stands in for a header kept in a legacy code page
    {nullptr, nullptr},
    {"Entity", "  Name"},
    {"  Plot", "  [y/n]"},         // 80
    {"STY/LTYPE", "   NAME"},
    {"  COLOR", "  #"},
    {"V-Locate", "  Line"},
    {" H-locate", " Text(cm)"},
    {" V-locate", " Text(cm)"},    // 85
    {" Div.Line", " Len"},
    {"  Rotate", " Degree"},
    {" Dia/Bed", "  mm/m"},
    {" Latral", "   #"},
    {"  UP", "  ST."},             // 90
    {"  DOWN", "  ST."},
    {"  Length", "   m"},
    {" Gr.EL.", "  UP"},
    {" Inv.El", "  Up"},
    {" Gr.El", "  DOWN"},          // 95
    {" Inv.El", "  DOWN"},
    {" Area", "  (ha)"},
    {" CT", "  (min)"},
    {" Cmean", ""},
    {" Period", "   Year"},        // 100
};

std::string Num(double value, int decimals) { return common::FormatNumber(value, decimals); }

// Row `index` of a vector or array of rows, or std::out_of_range naming it.
template <typename Rows>
auto& At(Rows& rows, std::int64_t index, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        throw std::out_of_range(std::string(what) + " " + std::to_string(index) + " does not exist");
    return rows[static_cast<std::size_t>(index)];
}

bool IsCanal(const SewerLine& line) { return common::ToUpperAscii(line.Conduit.chars[0]) == 'R'; }

// The Manning n a line's code names: the number after its first N (any
// case), or the number at the start of the code when it holds no N.
double StatusN(const SewerLine& line) {
    const std::string_view status = line.Status.View();
    const std::size_t p = common::FindNoCase(status, "N");
    if (p != std::string_view::npos) return common::ReadLeadingNumber(status.substr(p + 1, 7));
    return common::ReadLeadingNumber(status);
}

// The design routines behind the computed fields work on the records, as
// the engine's do; what a call changes there (the line's records, the
// current n, the stop flag) is put back when it ends, so that showing a
// field never changes what it shows.
class DesignRoutines {
public:
    explicit DesignRoutines(ProjectData& data) : data_(data) {}

    template <typename F>
    auto On(std::int32_t line, F&& run) {
        const Kept kept(data_, line);
        return run(data_);
    }

private:
    class Kept {
    public:
        Kept(ProjectData& d, std::int32_t line)
            : d_(d), line_(d.IsLine(line) ? static_cast<std::size_t>(line) : 0), sewer_(d.SewerLines[line_]),
              result_(d.LineResults[line_]), n_(d.CurrentN), stop_(d.StopFlag), cause_(d.StopCause),
              stopLine_(d.StopLine) {}
        ~Kept() {
            d_.SewerLines[line_] = sewer_;
            d_.LineResults[line_] = result_;
            d_.CurrentN = n_;
            d_.StopFlag = std::move(stop_);
            d_.StopCause = std::move(cause_);
            d_.StopLine = stopLine_;
        }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;

    private:
        ProjectData& d_;
        std::size_t line_;
        SewerLine sewer_;
        LineResult result_;
        double n_;
        std::string stop_;
        std::string cause_;
        std::int32_t stopLine_;
    };
    ProjectData& data_;
};

// Reads the records through a const view: what a field shows is formed from
// them, never written into them (a slope shown to four decimals keeps its
// own value in the record).
class Formatter {
public:
    Formatter(ProjectData& data, int code, std::int32_t index, ColumnCells& cells)
        : d_(data), design_(data), code_(code), index_(index), cells_(cells) {}

    void Run();
    // The number behind the field's text, as the records hold it.
    const std::optional<double>& Number() const { return number_; }

private:
    void Put(int code, std::string_view text) { At(cells_, code, "Field cell").Value = text; }
    void Put(std::string_view text) { Put(code_, text); }
    // `shown` in the text, `held` the value it stands for.
    void PutNum(int code, double shown, int decimals, double held) {
        Put(code, Num(shown, decimals));
        if (code == code_) number_ = held;
    }
    void PutNum(double value, int decimals) { PutNum(code_, value, decimals, value); }
    void Blank(int code) { Put(code, ""); }
    void Blank() { Blank(code_); }

    const SewerLine& Line(std::int64_t i) const { return At(d_.SewerLines, i, "Line"); }
    const LineResult& Result(std::int64_t i) const { return At(d_.LineResults, i, "Line result"); }
    const LineLink& Link(std::int64_t i) const { return At(d_.LineLinks, i, "Line link"); }

    void LineField();
    void DepthRatio(bool onlyCanal);
    void FullBore();
    void ManningN();
    void DiaField();
    void CanalField();
    void LateralField();
    double PathLength(std::int32_t head, std::int32_t end) const;

    const ProjectData& d_;
    DesignRoutines design_;
    int code_;
    std::int32_t index_;
    ColumnCells& cells_;
    std::optional<double> number_;
};

void Formatter::Run() {
    if (code_ < 1 || code_ > 100) return;
    At(cells_, code_, "Field cell");   // a cells array without the element fails first
    if (code_ <= 57) return LineField();
    if (code_ >= 60 && code_ <= 67) return DiaField();
    if (code_ >= 68 && code_ <= 74) return CanalField();
    if (code_ == 79) {
        const ProfileRow& row = At(d_.ProfileRows, index_, "Profile row");
        return Put(row.Name.View().substr(0, 9));
    }
    if (code_ >= 88 && code_ <= 96) return LateralField();
    Blank();
}

void Formatter::LineField() {
    const SewerLine& s = Line(index_);
    const LineResult& r = Result(index_);
    switch (code_) {
    case 1: return Put(s.St1.View());
    case 2: return Put(s.St2.View());
    case 3: return PutNum(s.AreaSub, 3);
    case 4: return PutNum(r.AreaTotal, 3);
    case 5: return PutNum(s.C, 2);
    case 6: return PutNum(s.Drop, 2);
    case 7: return PutNum(s.InletTime, 3);
    // The period the record holds, which the design reads: a period that is
    // neither storm's gets no intensity, and the table says so by showing it.
    case 8: return PutNum(s.Period, 3);
    case 9: return Put(s.Conduit.View());
    case 10:
        if (r.AreaTotal > 0) return PutNum(static_cast<float>(r.SumCA / r.AreaTotal), 2);
        return Blank();
    case 11: case 17: case 20: case 27: return PutNum(r.Qd, 2);
    case 12: case 18: case 28: return PutNum(r.Vd, 2);
    case 13: return PutNum(s.CT, 2);
    case 14: return PutNum(s.WaterDepth, 2);
    case 15: return PutNum(s.Inten, 2);
    case 19:
        if (r.Qd > 0) return DepthRatio(false);
        return Blank();
    case 29: return DepthRatio(true);
    case 30: return PutNum(r.QaddTotal, 2);
    case 31: return PutNum(s.Dia, 2);
    case 32:
        return PutNum(code_, static_cast<float>(common::RoundHalfEven(static_cast<double>(s.Slope) * 10000.0) / 10000.0),
                      4, s.Slope);
    case 33: return ManningN();
    case 34: case 35: return FullBore();
    case 36: {
        if (!d_.Design.CalcSelfCleansingSlope) return Blank();
        const std::optional<double> slope =
            design_.On(index_, [&](ProjectData& d) { return d.Design.CalcSelfCleansingSlope(d, index_); });
        return PutNum(slope.value_or(0.0), 4);
    }
    case 37: return PutNum(s.GrUp, 2);
    case 38: return PutNum(s.GrDown, 2);
    case 39:
        if (s.Len == 0) return Blank();
        return PutNum(static_cast<float>((s.GrUp - s.GrDown) / s.Len), 4);
    case 40: return PutNum(s.Len, 0);
    case 41: return PutNum(s.InvUp, 2);
    case 42: return PutNum(s.InvDown, 2);
    case 43: return PutNum(static_cast<float>(s.GrUp - s.InvUp), 2);
    case 44: return PutNum(static_cast<float>(s.GrDown - s.InvDown), 2);
    case 45: {
        const std::int32_t down = Link(index_).Down;
        if (down < 1) return PutNum(0, 2);
        return PutNum(static_cast<float>(s.InvDown - Line(down).InvUp), 2);
    }
    case 46: case 47: case 48: case 49: case 50: {
        double len = 0;
        if (d_.SolveState > 0) {
            if (!d_.Design.SplitPipeLengthByDepth) return Blank();
            const std::optional<DepthSplit> split =
                design_.On(index_, [&](ProjectData& d) { return d.Design.SplitPipeLengthByDepth(d, index_); });
            if (!split) return Blank();
            len = split->Len[static_cast<std::size_t>(code_ - 46)];
        }
        return PutNum(len, 2);
    }
    case 51: {
        if (s.Len == 0 || !d_.Design.CalcLineCost) return Blank();
        const std::optional<std::int32_t> cost =
            design_.On(index_, [&](ProjectData& d) { return d.Design.CalcLineCost(d, index_); });
        if (!cost) return Blank();
        return PutNum(static_cast<double>(*cost) / s.Len, 0);
    }
    case 52: {
        std::string_view name = s.LatName.Trimmed();
        return Put(name.substr(0, 9));
    }
    case 53: {
        // The profile sheet's number ("DWG #") of the sheet that shows the line.
        const double sheet = std::nearbyint(r.Sheet);
        if (sheet < 0 || sheet >= static_cast<double>(d_.SheetList.size())) return Blank();
        return PutNum(d_.SheetList[static_cast<std::size_t>(sheet)].SheetNo, 0);
    }
    case 54: return Put(s.Status.View());
    case 55: return PutNum(s.QaddSub, 2);
    case 56: return PutNum(0, 2);
    case 57: return PutNum(s.Mindep, 2);
    default: return Blank();
    }
}

// Fields 19 and 29: the hydraulics run on the record's own fields, then the
// depth ratio from the water-surface angle (1 for a pipe running full), all
// on the records as they stand; the records are then put back.
void Formatter::DepthRatio(bool onlyCanal) {
    // A line without records fails before anything runs.
    Line(index_);
    Result(index_);
    if (!d_.Design.CalcLineHydraulics || !d_.Design.CalcPartialFlowAngle) return Blank();
    const std::optional<double> ratio = design_.On(index_, [&](ProjectData& d) -> std::optional<double> {
        SewerLine& s = At(d.SewerLines, index_, "Line");
        LineResult& r = At(d.LineResults, index_, "Line result");
        // A pipe at or over its full-bore capacity runs full, as the design
        // leaves it (whose hydraulics it does not run again).
        if (!IsCanal(s) && !onlyCanal && d.Design.CalcFullFlowRatio) {
            const std::optional<double> full = d.Design.CalcFullFlowRatio(d, r.Qd, index_);
            if (full && *full >= 1) return 1.0;
        }
        double q = r.Qd, v = r.Vd, slope = s.Slope, dia = s.Dia, yd = 0;
        d.Design.CalcLineHydraulics(d, q, v, index_, slope, dia, yd);
        r.Qd = static_cast<float>(q);
        r.Vd = static_cast<float>(v);
        s.Slope = static_cast<float>(slope);
        s.Dia = static_cast<float>(dia);
        if (onlyCanal && common::ToUpper(common::Trim(s.Conduit.View())) != "R") return std::nullopt;
        double nratio = 0;
        const double theta = d.Design.CalcPartialFlowAngle(d, r.Qd, nratio, index_).value_or(0.0);
        return (1.0 - std::cos(theta / 2.0)) / 2.0;
    });
    if (!ratio) return Blank();
    PutNum(*ratio, 2);
}

void Formatter::FullBore() {
    const SewerLine& s = Line(index_);
    const LineResult& r = Result(index_);
    if (IsCanal(s) || !d_.Design.CalcFullFlowRatio) {
        Blank(34);
        Blank(35);
        return;
    }
    const std::optional<double> ratio =
        design_.On(index_, [&](ProjectData& d) { return d.Design.CalcFullFlowRatio(d, r.Qd, index_); });
    if (!ratio || *ratio == 0 || s.Dia == 0) {
        Blank(34);
        Blank(35);
        return;
    }
    const double qfull = r.Qd / *ratio;
    const double dia = s.Dia / 1000.0;
    const double vfull = (qfull / 1000.0) / (dia * dia / 4.0 * 3.14159);
    PutNum(34, qfull, 2, qfull);
    PutNum(35, vfull, 2, vfull);
}

void Formatter::ManningN() {
    const SewerLine& s = Line(index_);
    double n = StatusN(s);
    if (n < 0.01 || n > 0.04) {
        // No table row at or above the size: nothing trustworthy to show.
        if (IsCanal(s)) {
            const std::int32_t row = FindCanalRow(d_, s.Dia);
            if (row == 0) return Blank();
            n = d_.CanalTable[static_cast<std::size_t>(row)].N;
        } else {
            const std::int32_t row = FindDiaRow(d_, s.Dia);
            if (row == 0) return Blank();
            n = d_.DiaTable[static_cast<std::size_t>(row)].N;
        }
    }
    PutNum(n, 3);
}

void Formatter::DiaField() {
    if (index_ > d_.DiaCount) return Blank();
    const DiaRow& row = At(d_.DiaTable, index_, "Diameter row");
    switch (code_) {
    case 60: return PutNum(row.Dia, 0);
    case 61: return PutNum(row.MinSlope, 4);
    case 62: return PutNum(row.MaxVel, 1);
    case 63: return PutNum(row.MaxHD, 2);
    case 64: return PutNum(row.N, 3);
    case 65: return PutNum(row.PipePrice, 0);
    case 66: return PutNum(row.PipeCons, 0);
    default: return PutNum(row.MhCons, 0);
    }
}

void Formatter::CanalField() {
    const CanalRow& row = At(d_.CanalTable, index_, "Canal row");
    switch (code_) {
    case 68: return PutNum(row.BedWidth, 2);
    case 69: return PutNum(row.MinSlope, 4);
    case 70: return PutNum(row.MaxVel, 2);
    case 71: return PutNum(row.MaxHB, 2);
    case 72: return PutNum(row.N, 4);
    case 73: return PutNum(row.MinDepth, 2);
    default: return PutNum(row.FreeBoard, 2);
    }
}

void Formatter::LateralField() {
    const PathRow& path = At(d_.PathTable, index_, "Lateral");
    if (code_ == 89) return Put("L" + std::to_string(index_));
    const std::int32_t head = path.Head;
    const std::int32_t end = path.End;
    // A line the row names that is not loaded (a spare row, the naming
    // command's own table, the paths of lines a load replaced) has no values
    // to show.
    const bool fromHead = code_ >= 90 && code_ <= 94 && code_ != 91;
    if (!d_.IsLine(fromHead ? head : end)) return Blank();
    switch (code_) {
    case 88: return PutNum(Line(end).Dia, 2);
    case 90: return Put(Line(head).St1.View());
    case 91: return Put(Line(end).St2.View());
    case 92: return PutNum(PathLength(head, end), 0);
    case 93: return PutNum(Line(head).GrUp, 2);
    case 94: return PutNum(Line(head).InvUp, 2);
    case 95: return PutNum(Line(end).GrDown, 2);
    default: return PutNum(Line(end).InvDown, 2);
    }
}

// The lateral's length: its lines' lengths summed from head to end. The
// lines' cumulative lengths cannot serve, since their meaning depends on
// which routine numbered the paths last (after Latral's renumbering the
// head line holds 0).
double Formatter::PathLength(std::int32_t head, std::int32_t end) const {
    double length = 0;
    std::int32_t cur = head;
    for (std::int32_t steps = 0; d_.IsLine(cur) && steps <= d_.LineCount; ++steps) {
        length += Line(cur).Len;
        if (cur == end) break;
        cur = Link(cur).Down;
    }
    return length;
}

}  // namespace

void FillFieldHeaders(ColumnCells& cells) {
    if (cells.size() < 101) throw std::out_of_range("Field cells must hold elements 1 to 100");
    for (int f = 1; f <= 100; ++f) {
        const Headers& h = kHeaders[f];
        if (!h.head1) continue;
        cells[static_cast<std::size_t>(f)].Head1 = h.head1;
        cells[static_cast<std::size_t>(f)].Head2 = h.head2;
    }
}

void FormatField(ProjectData& data, int code, std::int32_t index, ColumnCells& cells) {
    Formatter(data, code, index, cells).Run();
}

std::optional<double> FormatFieldNumber(ProjectData& data, int code, std::int32_t index, ColumnCells& cells) {
    Formatter formatter(data, code, index, cells);
    formatter.Run();
    return formatter.Number();
}

ColumnCells MakeFieldCells() {
    ColumnCells cells(kFieldCells);
    FillFieldHeaders(cells);
    return cells;
}

}  // namespace talvo::model
