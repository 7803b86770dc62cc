#pragma once
// Get Data and Project: rebuild the shared records from the open drawing:
// the diameter and canal tables, the project settings from the marker, the
// inflow blocks into their lines, and one record set per network line of
// the chosen package.

#include <cstdint>
#include <optional>
#include <string>

#include "cad/cad_app.h"
#include "cad/report/esc_poll.h"
#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/dia_canal_tables.h"
#include "model/project_data.h"

namespace talvo::model {

struct LoadOptions {
    std::string sewerLayer;        // the "Sewer Layer:" box's text
    std::string package = "All";   // the package box's text: an item chosen, or typed
    std::string command = "Get Data";   // the button whose load it is, as its stop is said
    // The records held a design Set Data had not written when the command
    // began (before a reset that cleared the mark): a stop says it is gone.
    bool designNotInDrawing = false;
    // The window the command opens once the load is whole ("project"): a
    // stop says in its line that none was opened.
    std::string windowAfter{};
};

enum class LoadOutcome {
    Completed,
    Cancelled,     // Esc: status "Ready"
    MatchError,    // a line's address differs from its position
    Fault,         // missing or malformed drawing data; the message says which
    Release14,
    NothingToLoad, // no line on the sewer layer, or of the package: nothing was read or replaced
};

// The panel buttons a load turns on or off; nullopt leaves a button as it is.
struct LoadButtons {
    std::optional<bool> Solve;
    std::optional<bool> TextWindow;
    std::optional<bool> Sewer;
    std::optional<bool> Latral;
    std::optional<bool> Qsolve;
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Completed;
    std::string message;                  // the message box text of a failure
    // Item to show in the Dia Select list (DiaSelect - 1; -1 selects none),
    // when the marker was read. Only the display: no choice handling runs.
    std::optional<int> diaSelectIndex;
    LoadButtons buttons;                  // set only for a completed load
    std::int32_t selected = 0;            // m: lines on the sewer layer
};

// Every index read from the drawing is checked: a line address that does
// not match its position is "Match error"; a link naming a line that is not
// on the layer is a fault with a clear message. Link records always stand at
// the index of their own line: with one package chosen, links to lines of
// other packages read 0 (the network connection joins those lines by their
// coordinates). Each table and the settings are replaced only once read
// whole. A layer without a line, or a package that no line of the layer
// carries, ends the load before anything is read (NothingToLoad): the
// records and the drawing stay as they were. A load that stops once it has
// begun (Esc, a fault) leaves the lines without a design, so that the result
// commands refuse; one that stops in its pass over the lines leaves no line,
// since part of a network is no network to design. Its one closing log line
// says why it stopped, what the records hold then, whether a design not yet
// written by Set Data went with them, and what to run.
LoadResult LoadProjectData(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, const LoadOptions& options,
                           cad::Reporter& reporter, cad::EscPoll& esc, cad::Prompter& prompter);

// What Project reads of a drawing without network lines: the diameter and
// canal tables and the project settings, each as the load reads it, and no
// line: the line records stay as they were (an import's lines among them).
// Completed, or ended as the load ends (Cancelled, Fault, Release14).
LoadResult LoadProjectSettings(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, cad::Reporter& reporter,
                               cad::EscPoll& esc, cad::Prompter& prompter);

// Said when a load would replace the records with none: the sewer layer
// holds no LINE (`no line on layer "REWES": nothing loaded`), or no line of
// it carries the package (`no line of package 9: nothing loaded`). Empty
// when there is a line to load.
std::string NothingToLoad(cad::CadDoc& doc, const LoadOptions& options);

// How the records name a drawing they were read from: its full name, or its
// name when it was never saved.
std::string DrawingOfRecords(const cad::CadDoc& doc);

enum class MarkerRead { Read, NoMarker, Cancelled };

// The project marker: settings and base point (x, y) from the first TEXT on
// layer "BRIMA" reading "BRIMA" in any case; `diaSelectIndex` receives the
// Dia Select list index. Throws DataFormatError naming the marker for one
// lacking a group or an item, or holding a DiaSelect outside 0..5 or a
// number beyond its setting's range; the settings are then untouched.
MarkerRead ReadProjectMarker(ProjectData& data, cad::CadDoc& doc, std::optional<int>& diaSelectIndex,
                             const EscCheck& esc = {});

}  // namespace talvo::model
