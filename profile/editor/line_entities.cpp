/*
 * Builds the look-ups through which the profile window reads a network line's drawing entity, one
 * line number per call. Each call goes through EntityOf, so the handle is resolved in the drawing
 * anew and nothing is cached here. The returned functions hold references to the document and the
 * project data, so both must outlive them.
 */
#include "profile/editor/line_entities.h"

#include <cstdlib>
#include <string>

#include "cad/entities/entity.h"
#include "cad/xdata.h"
#include "common/text.h"

namespace talvo::profile::editor {

namespace {

std::optional<cad::Entity> EntityOf(cad::CadDoc& doc, const model::ProjectData& data, std::int32_t line) {
    if (!data.IsLine(line) || static_cast<std::size_t>(line) >= data.LineEntities.size()) return std::nullopt;
    const model::EntityHandle handle = data.LineEntities[static_cast<std::size_t>(line)];
    if (handle == 0) return std::nullopt;
    // A look-up that throws a standard exception reads as no entity, so one stale handle does not
    // stop the caller.
    try {
        cad::Entity e = doc.HandleToObject(handle);
        if (!e.record()) return std::nullopt;
        return e;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

cad::XDataList PackageData(cad::CadDoc& doc, const model::ProjectData& data, std::int32_t line) {
    const std::optional<cad::Entity> e = EntityOf(doc, data, line);
    if (!e) return {};
    return e->GetXData("Package");
}

}  // namespace

LineEntityInfo DrawingLineEntities(cad::CadDoc& doc, const model::ProjectData& data) {
    LineEntityInfo info;
    info.colour = [&doc, &data](std::int32_t line) -> std::optional<int> {
        const std::optional<cad::Entity> e = EntityOf(doc, data, line);
        if (!e) return std::nullopt;
        return e->Color();
    };
    info.hasPackage = [&doc, &data](std::int32_t line) { return !PackageData(doc, data, line).Empty(); };
    info.packageNumber = [&doc, &data](std::int32_t line) -> std::optional<double> {
        const cad::XDataList x = PackageData(doc, data, line);
        if (x.Size() < 2) return std::nullopt;
        const cad::XValue& item = x.values[1];
        if (!item.IsText()) return item.ToNumber();
        const std::string text(common::Trim(item.AsText()));
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // The whole trimmed text must be a number: "12" gives 12, while "12A" stops the parse at
        // the A and gives none.
        if (end != text.c_str() + text.size()) return std::nullopt;
        return v;
    };
    return info;
}

}  // namespace talvo::profile::editor
