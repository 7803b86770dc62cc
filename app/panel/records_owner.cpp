// Which drawing the loaded records belong to, and what the panel and the
// commands make of it when Start binds another drawing or the records' own
// again.
#include <algorithm>
#include <memory>
#include <vector>

#include "app/panel/session.h"
#include "cad/cad_app.h"

namespace talvo::app {

bool Session::RecordsDrawingOpen() const {
    if (!recordsDoc || recordsDocClosed) return false;
    const std::vector<cad::CadDoc*> docs = cad.Documents();
    return std::find(docs.begin(), docs.end(), recordsDoc) != docs.end();
}

bool Session::RecordsOfBoundDrawing() const { return !recordsDoc || (RecordsDrawingOpen() && recordsDoc == doc); }

void Session::ReleaseRecords() {
    if (!panel.RecordsReleased() && RecordsDrawingOpen())
        recordsTablesAside = TablesAside::Of(data);
    panel.ApplyRecordsReleased();
}

// A field added to ProjectData is of the lines (it stays out of the copy
// below) or the program's (the copy takes it): decided there, then this
// size updated.
static_assert(sizeof(model::ProjectData) == 8568,
              "copy a new field of ProjectData that is not of the lines in DataOfBoundDrawing, then update this size");

model::ProjectData& Session::DataOfBoundDrawing() {
    if (RecordsOfBoundDrawing()) return data;
    // What the commands left of one drawing's lines is not another's.
    if (!otherDrawingData_ || otherDrawingDoc_ != doc) {
        otherDrawingData_ = std::make_unique<model::ProjectData>();
        otherDrawingDoc_ = doc;
    }
    model::ProjectData& other = *otherDrawingData_;
    // What is not of the lines is the program's, as the records hold it now
    // (Start and the option boxes write it); what the commands leave of the
    // lines (links, paths) stays for the next command on this drawing.
    other.Settings = data.Settings;
    other.BasePoint = data.BasePoint;
    other.DiaTable = data.DiaTable;
    other.DiaCount = data.DiaCount;
    other.CanalTable = data.CanalTable;
    other.CanalCount = data.CanalCount;
    other.ProfileRows = data.ProfileRows;
    other.OutputConfig = data.OutputConfig;
    other.ConfigPath = data.ConfigPath;
    other.CriteriaDrawing = data.CriteriaDrawing;
    other.CriteriaDrawingName = data.CriteriaDrawingName;
    other.Design = data.Design;
    return other;
}

void Session::RecordsReplacedByBoundDrawing() {
    recordsDoc = doc;
    recordsDocClosed = false;
    recordsDocName = doc ? doc->Name() : std::string();
    recordsTablesAside.reset();
    otherDrawingData_.reset();
    panel.ApplyRecordsReplaced();
}

void Session::FollowBoundDrawing() {
    if (!RecordsOfBoundDrawing()) {
        ReleaseRecords();
        return;
    }
    // Diameter and Canal read the bound drawing's tables into memory. Put
    // back silently, a table window still open on that drawing would write
    // them into it: said instead, with how to read the records' own again.
    if (recordsTablesAside && !recordsTablesAside->SameAs(data))
        reporter.LogMessage("Start: the diameter or canal table in memory was read from another drawing since " +
                            recordsDocName + " was last bound; its loaded records go on with it: press Diameter "
                            "and Canal to read " + recordsDocName + "'s own again before Solve");
    recordsTablesAside.reset();
    otherDrawingData_.reset();
    panel.ApplyRecordsReturned();
}

}  // namespace talvo::app
