#pragma once
// The diameter and canal tables in the drawing: one CIRCLE (pipe size) or
// polyline (canal section) per row on layer "BRIMA", the row in its XData.
// Reading replaces the table only when the whole read succeeded, so a
// failure part-way never leaves a half-replaced table for a later commit to
// write into the drawing.

#include <functional>

#include "cad/cad_app.h"
#include "cad/cad_doc.h"
#include "cad/selection_set.h"
#include "cad/report/prompter.h"
#include "model/project_data.h"

namespace talvo::model {

// Answers whether Esc is held; called before each entity. Empty: no polls.
using EscCheck = std::function<bool()>;

// How a pass over the table entities treats an entity without the data.
enum class MissingRowData { Skip, Fail };

// Reads the circles of layer "BRIMA" into a copy of data.DiaTable: at most
// 20 rows in selection order, DiaCount only when the layer holds circles,
// exchange sort by Dia, row 0's Dia := 0. Returns the new table and count
// through the out arguments; false when Esc ended the read. Throws on a
// failure (CAD errors, DataFormatError); the caller's data is then untouched.
bool ReadDiaTable(cad::CadDoc& doc, const ProjectData& data, DiaTable& table, std::int32_t& count,
                  MissingRowData missing, const EscCheck& esc = {});
// The same for the LWPOLYLINEs (first) and POLYLINEs of layer "BRIMA";
// `setBaseDepth` gives each row read BaseDepth := MinDepth (Get Data).
bool ReadCanalTable(cad::CadDoc& doc, const ProjectData& data, CanalTable& table, std::int32_t& count,
                    MissingRowData missing, bool setBaseDepth, const EscCheck& esc = {});

// Adds the canal outlines of layer "BRIMA" (LWPOLYLINEs and POLYLINEs) to
// the set, in drawing order.
void SelectCanalOutlines(cad::SelectionSet& set);

// Exchange sort of rows 1..count through row 0, then row 0's key := 0.
void SortDiaTable(DiaTable& table, std::int32_t count);
void SortCanalTable(CanalTable& table, std::int32_t count);

// The Diameter command's reload: on any failure a message box
// with its description, and the table and count stay as they were.
void ReloadDiaTable(ProjectData& data, cad::CadApp& app, cad::CadDoc& doc, cad::Prompter& prompter);
// The Canal command's reload. BaseDepth keeps its value.
void ReloadCanalTable(ProjectData& data, cad::CadDoc& doc, cad::Prompter& prompter);

// A diameter circle for `row`, centred on the base point, radius Dia / 20.
cad::Circle DrawDiameterCircle(cad::Space space, const BasePoint& base, const DiaRow& row);
// A canal outline for `row`: an open U of width BedWidth and height `height`
// from the base point.
cad::Polyline DrawCanalPolyline(cad::Space space, const BasePoint& base, const CanalRow& row, double height);

// The grid's commit of the tables: every CIRCLE (or LWPOLYLINE and
// POLYLINE) on layer "BRIMA" erased, then one per row with a size above 0,
// canal outlines as high as their MinDepth. Failures pass to the caller.
void WriteDiaTableToDrawing(const ProjectData& data, cad::CadDoc& doc);
void WriteCanalTableToDrawing(const ProjectData& data, cad::CadDoc& doc);

// Whether a CAD application's version text reads as release 14.
bool IsRelease14(std::string_view version);
inline constexpr std::string_view kRelease14Message = "Error :Work With AUTOCAD 14)";

}  // namespace talvo::model
