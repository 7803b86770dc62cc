/*
 * Marks an error at the line's end as the drawing shows it now, falling back to the caller's
 * coordinates, and removes the markers on request.
 */
#include "engine/drawing_error_marks.h"

#include "cad/cad_errors.h"
#include "cad/entities/line.h"
#include "cad/procedures/error_markers.h"

namespace talvo::engine {

void DrawingErrorMarks::MarkError(std::int32_t line, LineEnd end, double x, double y, int code,
                                  std::string_view message) {
    cad::Point3 spot{x, y, 0};
    // Line numbers start at 1, and LineEntities may be too short to hold this one, so both bounds
    // are tested before indexing.
    if (line >= 1 && static_cast<std::size_t>(line) < data_.LineEntities.size()) {
        const cad::Entity entity = doc_.HandleToObject(data_.LineEntities[static_cast<std::size_t>(line)]);
        if (entity && !entity.Erased()) {
            try {
                const cad::Line drawn(entity);
                // When the entity is no LINE, the throw comes before spot is assigned, which keeps
                // the fallback intact.
                spot = end == LineEnd::Start ? drawn.StartPoint() : drawn.EndPoint();
            } catch (const cad::TypeMismatch&) {
                // Not a LINE any more: the record's coordinates serve.
            }
        }
    }
    const cad::Point3 base{data_.BasePoint[0], data_.BasePoint[1], data_.BasePoint[2]};
    cad::MarkError(doc_, base, spot, code, message, reporter_);
}

void DrawingErrorMarks::ClearErrorMarkers() { cad::ClearErrorMarkers(doc_, prompter_); }

}  // namespace talvo::engine
