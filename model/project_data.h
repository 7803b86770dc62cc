#pragma once
// The one data object that holds a loaded project: line records, paths,
// sheets, tables, settings, configuration rows and the engine state. Passed
// explicitly to every command that works on the records.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/design_hooks.h"
#include "model/records.h"
#include "model/records_revision.h"

namespace talvo::model {

// A drawing entity named by its handle in the active document; 0 = none.
using EntityHandle = std::uint64_t;

// A point of the plan as the line records hold their ends.
struct PlanXY {
    float X = 0;
    float Y = 0;
};

// A line whose start depth its inflow block's INV gives, as the load read it.
struct InflowStart {
    std::int32_t line = 0;
    std::string inv;     // as the block holds it
    double depth = 0;    // the start depth it gave
};

// Spare rows above LineCount that the table editor may take into use.
inline constexpr std::int32_t kSpareLineRows = 10;

struct ProjectData {
    // Line records, index 1..LineCount; element 0 is the blank template and
    // rows LineCount+1 .. n+10 are spare.
    std::vector<SewerLine> SewerLines = std::vector<SewerLine>(1);
    std::vector<LineResult> LineResults = std::vector<LineResult>(1);
    // Row i holds the links of SewerLines(i), as record numbers; after a
    // load of one package, links to lines of other packages read 0.
    std::vector<LineLink> LineLinks = std::vector<LineLink>(1);
    // 1..LineCount: the loaded lines; LineCount+k: the k-th outside line.
    std::vector<EntityHandle> LineEntities = std::vector<EntityHandle>(1);
    // Lines of the sewer layer outside the chosen package, 1..; element 0 blank.
    std::vector<SewerLine> OutsideLines = std::vector<SewerLine>(1);
    // The package code of each outside line as its data gives it, 1..
    std::vector<std::string> OutsidePackages = std::vector<std::string>(1);
    std::int32_t LineCount = 0;
    // The package whose lines the last load took, as the package box named
    // it; empty when it took every line.
    std::string LoadedPackage;
    // The worksheet the line records were imported from, as the log names
    // it; empty when they were loaded from a drawing. Imported lines have no
    // drawing lines: nothing can be written onto them.
    std::string ImportedSheet;

    // Where the drawing the lines were loaded from marks an outlet with an
    // outlet block ("Endblock"): its insertion point, rounded as the loader
    // rounds the lines' ends. None for an import, or a drawing that marks
    // no outlet; a design then cannot tell an outlet from a line that ends short.
    std::vector<PlanXY> OutletBlocks;
    // The loaded lines whose start depth an inflow block gives, with the
    // block's INV as it reads: a design that cannot take that depth names
    // the block. In line order, as the load finds them.
    std::vector<InflowStart> InflowStarts;
    // Paths of the network: rows 1..PathCount.
    model::PathTable PathTable = model::PathTable(1);
    std::int32_t PathCount = 0;

    // Profile sheets, indexed from 0.
    model::SheetList SheetList;
    std::int32_t SheetCount = 0;

    model::DiaTable DiaTable{};
    std::int32_t DiaCount = 0;
    model::CanalTable CanalTable{};
    std::int32_t CanalCount = 0;

    ProjectSettings Settings;
    model::BasePoint BasePoint{};

    // Configuration file contents.
    model::ProfileRows ProfileRows{};
    model::OutputConfig OutputConfig;
    std::string ConfigPath;

    // Engine state.
    std::string SolveMode;          // "D" design, anything else check mode
    std::string StopFlag;           // "", "esc" or "err"
    // What set StopFlag to "esc" last, and on which line: the message of a
    // command that stops on the flag says it.
    std::string StopCause;
    std::int32_t StopLine = 0;
    std::int16_t SolveState = 0;    // 2 once the invert calculation has run; a load clears it
    double CurrentN = 0;            // Manning n of the line being computed

    // Whether the line results come from a design run that ran to its end
    // since the lines were loaded (Solve, Qsolve, Latral, the
    // synchronisation's check): a load clears every line's results, and a
    // run lowers the flag at its start and raises it only at its end (see
    // DesignRun), so that the output never shows cleared or half-designed
    // lines as a design.
    bool DesignSinceLoad = false;
    // What left the lines without a design when a run did ("Solve stopped",
    // "Qsolve failed"); empty when a load cleared it.
    std::string NoDesignCause;

    // Whether the line records hold a design the drawing does not: set
    // where a design is made (Solve, Qsolve, Latral run to their end, a
    // profile edit), cleared where Set Data writes it into the lines' data,
    // wherever the lines are loaded anew and where a design run stops. A
    // load that replaces it says so.
    bool DesignNotInDrawing = false;
    // The drawing the design criteria in memory were read from: its full
    // name (its name when never saved; see DrawingOfRecords), and its name
    // as the log shows it. Empty until a project marker is read.
    std::string CriteriaDrawing;
    std::string CriteriaDrawingName;

    // By line: its time of concentration was worked out by a check
    // (Qsolve) for want of one from a design of the network above it as it
    // stands; the next check works it out again. A design (Solve, Latral)
    // and a load clear them.
    std::vector<char> TimeWorkedOut;
    // Line i's time of concentration where a design gave it; 0 where a
    // check worked it out, or nothing did.
    float DesignTime(std::int32_t i) const;

    DesignHooks Design;

    // Moves on whenever the records may have changed (see RecordsChange),
    // also when the whole object is assigned; the program's watch over it
    // has every open view show the records again once it moved.
    Revision RecordsRevision;

    // Reallocates the line arrays for n loaded lines out of m selected,
    // discarding their contents: SewerLines, LineResults and LineLinks
    // 0..n+10, LineEntities 0..m, OutsideLines and OutsidePackages 0..m-n.
    // LineCount := 0; LoadedPackage, ImportedSheet, OutletBlocks and
    // InflowStarts empty.
    // The paths and profile sheets, which index the discarded lines, go
    // with them: PathCount and SheetCount := 0. The results go too, and
    // with them the solved state: SolveState := 0, DesignSinceLoad false
    // (NoDesignCause empty).
    void AllocateLines(std::int32_t n, std::int32_t m);

    // Whether i names a loaded line (1..LineCount).
    bool IsLine(std::int64_t i) const { return i >= 1 && i <= LineCount; }
};

// Marks a run that may change the records: the revision moves on when the
// run ends, however it ends. A view that looked at the records while the run
// went on (a message box lets every window paint) looks again afterwards.
// `by` names the view whose own edit the run is; none for a command.
class RecordsChange {
public:
    explicit RecordsChange(ProjectData& data, const RecordsWriter* by = nullptr)
        : revision_(data.RecordsRevision), by_(by) {}
    ~RecordsChange() { revision_.MoveOn(by_); }
    RecordsChange(const RecordsChange&) = delete;
    RecordsChange& operator=(const RecordsChange&) = delete;

private:
    Revision& revision_;
    const RecordsWriter* by_;
};

// What the output says while the lines hold no design since their load.
// Why a command that shows or writes the lines' results refuses when the
// records hold no line (a load that found none, or stopped in its lines).
inline constexpr std::string_view kNoLinesLoaded = "No lines are loaded: run Get Data";
inline constexpr std::string_view kNoDesignSinceLoad =
    "The lines hold no design since they were loaded: run Solve or Qsolve first";

// First row 1..DiaCount whose Dia is at least d, or 0 when there is none
// (callers then read row 0).
std::int32_t FindDiaRow(const ProjectData& data, double d);
// The same over CanalTable rows and their BedWidth.
std::int32_t FindCanalRow(const ProjectData& data, double w);

// The inflow block that gave line `line` its start depth at the load, or
// none.
const InflowStart* FindInflowStart(const ProjectData& data, std::int32_t line);

// Project reset of Get Data: clears the loaded line records and sets the
// project defaults that are not stored in the drawing. The cleared records
// count as no lines (LineCount 0), and the paths, sheets and solved state
// that stood on them go with them: a load that stops before it reads the
// lines leaves no blank record that a command shows or writes.
void ResetProject(ProjectData& data);

}  // namespace talvo::model
