#pragma once
// Error markers of the engine drawn into the active drawing: from the
// project base point to the end of the line's drawing entity.

#include "cad/cad_doc.h"
#include "engine/services.h"
#include "model/project_data.h"

namespace talvo::engine {

class DrawingErrorMarks : public ErrorMarks {
public:
    DrawingErrorMarks(cad::CadDoc& doc, const model::ProjectData& data, cad::Prompter& prompter,
                      cad::Reporter& reporter)
        : doc_(doc), data_(data), prompter_(prompter), reporter_(reporter) {}

    // The spot is the end of the line's entity (LineEntities); a line
    // without one is marked at its record's coordinates.
    void MarkError(std::int32_t line, LineEnd end, double x, double y, int code,
                   std::string_view message) override;
    void ClearErrorMarkers() override;

private:
    cad::CadDoc& doc_;
    const model::ProjectData& data_;
    cad::Prompter& prompter_;
    cad::Reporter& reporter_;
};

}  // namespace talvo::engine
