#pragma once
// The shared records of a loaded project: network lines, their results and
// links, paths, profile sheets, the diameter and canal tables, the project
// settings, the profile rows and output column sets, and the field cell.
//
// Single-precision values are float because the stored design depends on
// single-precision rounding; counters and line numbers in memory are 32-bit
// (a network may hold more than 32,767 lines); stored formats keep their own
// widths (see xdata_formats.h and config_file.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/fixed_text.h"

namespace talvo::model {

// One network line (pipe or open canal), input and design data.
struct SewerLine {
    FixedText<30> LatName;     // lateral name; a path ends where it changes
    FixedText<4> Conduit;      // "R<z>" = trapezoidal canal with side slope z, else pipe
    FixedText<7> Status;       // option letters E F S D L N<n> T<t>
    FixedText<8> St1;          // upstream manhole
    FixedText<8> St2;          // downstream manhole
    float AreaSub = 0;         // ha
    float Inten = 0;           // mm/h
    float QaddSub = 0;         // l/s
    float Len = 0;             // m, plan length rounded to whole metres at loading
    float Dia = 0;             // mm; bed width (m) for a canal
    float WaterDepth = 0;      // m
    float SlopeIn = 0;         // m/m
    float Slope = 0;           // m/m
    float Drop = 0;            // m, at the upstream end
    float InletTime = 0;       // min; 0 = project value
    float Period = 0;          // years
    std::int16_t Package = 0;  // construction package code
    // The levels of an existing line were placed by the design, not typed:
    // they follow the design on every pass. Typing a level clears it; Set
    // Data marks it in the line's data, so a load keeps it (see
    // xdata_formats.h). (In the padding after Package: the record keeps its
    // size.)
    bool LevelsPlaced = false;
    float GrUp = 0;            // ground level upstream (start point Z)
    float GrDown = 0;          // ground level downstream (end point Z)
    float InvUp = 0;
    float InvDown = 0;
    float Mindep = 0;          // m, ground to crown at the upstream manhole
    float C = 0;               // run-off coefficient; 0 = project value
    float CT = 0;              // min, time of concentration at the downstream end
    // The print of the network upstream of the line that CT was worked out
    // for (engine/upstream_network.h); 0 where none is known, and a check
    // then works the time out again.
    std::uint32_t TimeNetwork = 0;
    float X1 = 0;              // rounded plan coordinates of start and end
    float X2 = 0;
    float Y1 = 0;
    float Y2 = 0;

    friend bool operator==(const SewerLine&, const SewerLine&) = default;
};

// The downstream invert a load gives a line: the drawing keeps none, so it
// follows the upstream invert, the length and the slope (in single
// precision, as the record holds them).
inline float InvDownAlongSlope(const SewerLine& s) { return s.InvUp - s.Len * s.Slope; }

// Values computed for one line; same index as SewerLines.
struct LineResult {
    float AreaTotal = 0;    // ha, the line and everything upstream
    float QaddTotal = 0;    // l/s
    float SumCA = 0;        // ha, accumulated C x A
    float DropSpacing = 0;  // m, canal drops
    float Qd = 0;           // l/s, design flow
    float Vd = 0;           // m/s
    float Sheet = 0;        // index in SheetList of the sheet showing the line
    float ProfX = 0;        // x of the line's start in the profile drawn last
    float CumLen = 0;       // m, from the line's upstream end along its path to the path's end
    float DiaM = 0;         // m, diameter of the last partial-flow computation

    friend bool operator==(const LineResult&, const LineResult&) = default;
};

// Place of one line in the network. Line numbers index SewerLines; the Out*
// fields index OutsideLines; PosLine is indexed by profile position.
struct LineLink {
    std::int32_t Down = 0;     // downstream line; 0 = outlet
    std::int32_t Up2 = 0;
    std::int32_t Up3 = 0;
    std::int32_t Done = 0;     // 1 once designed in this pass
    std::int32_t Up = 0;       // main upstream line; 0 = head of a branch
    std::int32_t Path = 0;     // path (row of PathTable)
    std::int32_t OutUp1 = 0;   // as loaded: branch number ("DOR" item 7)
    std::int32_t OutUp2 = 0;
    std::int32_t OutUp3 = 0;
    std::int32_t OutDown = 0;
    std::int32_t PosLine = 0;  // line shown at profile position = this element's index

    friend bool operator==(const LineLink&, const LineLink&) = default;
};

// One row of the path table; row k is path k. Empty cells read as 0.
struct PathRow {
    std::int32_t Head = 0;         // column 1: first (most upstream) line
    std::int32_t End = 0;          // column 2: last line; 0 when the path runs out at an outlet
    std::int32_t FirstPos = 0;     // column 3: sheet division: position of the end line; 0 = not placed
    std::int32_t FirstSheet = 0;   // column 4: sheet counter when the path was placed
    std::int32_t DrawOption = 0;   // column 5: set to 1 by the sheet division
    std::int32_t StepCount = 0;    // column 6: profile editor's Alt+B counter
    std::int32_t Mark = 0;         // naming command's own column 3 (ready flag)

    friend bool operator==(const PathRow&, const PathRow&) = default;
};
// Rows 0 .. PathCount + spare; row 0 unused.
using PathTable = std::vector<PathRow>;

// One profile sheet: band A (upper, of a two-band sheet) and band B.
struct ProfileSheet {
    std::int32_t FirstA = 0;
    std::int32_t LastA = 0;
    std::int32_t FirstB = 0;
    std::int32_t LastB = 0;
    std::int32_t SheetNo = 0;

    friend bool operator==(const ProfileSheet&, const ProfileSheet&) = default;
};
// Indexed from 0.
using SheetList = std::vector<ProfileSheet>;

// One pipe size of the diameter table.
struct DiaRow {
    float Dia = 0;         // mm, sort key
    float MinSlope = 0;
    float MaxVel = 0;
    float N = 0;           // Manning n
    float MaxHD = 0;       // largest depth ratio accepted
    float BaseDepth = 0;   // m, raises the depth-class bounds
    float Factor = 0;      // 1..5, kept and written back only
    float PipeCons = 0;    // construction cost per metre
    float PipePrice = 0;   // pipe price per metre
    float MhCons = 0;      // manhole construction cost
    // Working values of the depth report; never stored.
    std::array<float, 8> DepthLen{};
    std::array<float, 8> DepthSum{};
    float TotalLen = 0;
    float ExistLen = 0;

    friend bool operator==(const DiaRow&, const DiaRow&) = default;
};

// One open-canal section of the canal table.
struct CanalRow {
    float BedWidth = 0;    // m, sort key
    float MinSlope = 0;
    float MaxVel = 0;
    float N = 0;
    float MaxHB = 0;       // largest depth to bed-width ratio
    float Drop = 0;        // kept and written back only
    float FreeBoard = 0;   // m
    float MinDepth = 0;    // m
    float BaseDepth = 0;   // m; Get Data sets it to MinDepth
    // Working values of the canal depth summary (DepthAcc); never stored.
    std::array<float, 8> DepthLen{};   // bands 1..8 at index 0..7
    float TotalLen = 0;
    float ExistLen = 0;
    std::array<float, 8> DepthSum{};

    friend bool operator==(const CanalRow&, const CanalRow&) = default;
};

inline constexpr int kMaxTableRows = 20;
// Row 0 is the exchange slot of the sort, rows 1..count the table.
using DiaTable = std::array<DiaRow, kMaxTableRows + 1>;
using CanalTable = std::array<CanalRow, kMaxTableRows + 1>;

// Rainfall data of one return period, in the drawing's item order.
struct RainData {
    double ReturnPeriod = 0;
    double MinTc = 0;
    double A1 = 0, B1 = 0, C1 = 0;
    double IntTc = 0;
    double A2 = 0, B2 = 0, C2 = 0;

    friend bool operator==(const RainData&, const RainData&) = default;
};

// Three points of an intensity-duration curve (min, mm/h).
struct IntensityCurve {
    double T1 = 0, T2 = 0, T3 = 0;
    double I1 = 0, I2 = 0, I3 = 0;

    friend bool operator==(const IntensityCurve&, const IntensityCurve&) = default;
};

struct ProjectSettings {
    std::array<std::string, 8> Titles;   // 1..7; element 0 unused
    double InletTime = 0;
    double AreaCoef = 0;
    double CValue = 0;
    std::int16_t IntensityFormula = 0;   // 0..3, 3 = curve
    RainData Rain1, Rain2;
    IntensityCurve Curve1, Curve2;
    float SheetBaseX = 0, SheetBaseY = 0, SheetLength = 0, SheetHeight = 0;
    float GridSpace = 0, SheetRows = 0, SheetCols = 0;
    double DiaSelect = 0;                // 0..5, 0 = none
    std::int16_t SystemType = 0;         // 0..3
    // Cost factors and sanitary criteria, not stored in the drawing.
    std::array<double, 6> DepthFactors{};  // 1..5
    double WaterFactor = 0;
    double MhWaterFactor = 0;
    double GroundWaterLevel = 0;
    std::string NVariable;               // "Y" = n varies with the depth ratio
    double Connect1 = 0, Connect2 = 0;
    double Lpcd1 = 0, Lpcd2 = 0;
    std::int16_t Population1 = 0, Population2 = 0;
    std::int16_t Infiltration = 0;
    double Infiltration1 = 0, Infiltration2 = 0;
    double Inflow = 0;
    double MinCover = 0;
    double MinVelocity = 0;
    double MinHD = 0;
    double MhHeadLoss = 0;
    std::string ProjectName;             // base name of report files

    friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// x, y, z of the project's reference point.
using BasePoint = std::array<double, 3>;

// One profile row of the configuration file.
struct ProfileRow {
    FixedText<15> Name;
    FixedText<1> Visible;
    FixedText<7> TextHeight;
    FixedText<7> Style;
    FixedText<7> HSpace;
    FixedText<7> RowY;
    float Colour = 0;
    float Middle = 0;
    float DivideLen = 0;
    float VSpace = 0;
    float Rotation = 0;

    friend bool operator==(const ProfileRow&, const ProfileRow&) = default;
};
inline constexpr int kProfileRowCount = 28;            // rows 0..27
inline constexpr int kSheetOptionRow = 26;             // record 27
inline constexpr int kKeyPlanRow = 27;                 // record 28
using ProfileRows = std::array<ProfileRow, kProfileRowCount>;

// Column sets of the output tables: Cols[t][j], t = 0..10, j = 0..20.
// j 1..20, t 0..5: field shown in column j of table t+1 (Table1..Table5, Custom).
struct OutputConfig {
    std::array<std::array<std::int16_t, 21>, 11> Cols{};

    std::int16_t& At(int t, int j) { return Cols.at(static_cast<std::size_t>(t)).at(static_cast<std::size_t>(j)); }
    std::int16_t At(int t, int j) const { return Cols.at(static_cast<std::size_t>(t)).at(static_cast<std::size_t>(j)); }
    std::int16_t& DividerFlag() { return Cols[0][0]; }
    std::int16_t& LinesPerPage() { return Cols[1][0]; }
    std::int16_t DividerFlag() const { return Cols[0][0]; }
    std::int16_t LinesPerPage() const { return Cols[1][0]; }

    friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

// One cell of a table that shows fields by number.
struct ColumnRecord {
    std::int16_t Field = 0;    // column list: element i holds the field of column i
    FixedText<9> Head1;        // headers of the field whose number is the index
    FixedText<9> Head2;
    FixedText<9> Value;        // value text formatted last
};
inline constexpr int kFieldCells = 121;   // elements 0..120
using ColumnCells = std::vector<ColumnRecord>;

}  // namespace talvo::model
