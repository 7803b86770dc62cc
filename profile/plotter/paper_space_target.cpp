#include "profile/plotter/paper_space_target.h"

#include <algorithm>
#include <cctype>

#include "cad/cad_errors.h"
#include "cad/entities/line.h"
#include "common/leading_number.h"
#include "common/rounding.h"

namespace talvo::profile::plotter {

namespace {

std::string UpperTrim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Each property step stands alone: one the drawing refuses is skipped.
template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const cad::CadError&) {
    }
}

}  // namespace

cad::Point3 PaperSpaceTarget::At(double x, double y) const {
    return {view_.InsertPoint[0] + x, view_.InsertPoint[1] + y, 0.0};
}

void PaperSpaceTarget::OnColourLayer(cad::Entity& e, std::string_view layer) {
    std::string key = UpperTrim(layer);
    if (!knownLayers_.count(key)) {
        if (!doc_.Layers().Has(layer)) {
            cad::LayerEntry entry = doc_.Layers().Add(layer);
            const double n = common::ReadLeadingNumber(layer);
            if (n >= 1 && n <= 255) entry.SetColor(static_cast<int>(n));
        }
        knownLayers_.insert(std::move(key));
    }
    e.SetLayer(layer);
}

void PaperSpaceTarget::Line(double x1, double y1, double x2, double y2, int colour, std::string_view) {
    cad::Line line = doc_.PaperSpace().AddLine(At(x1, y1), At(x2, y2));
    OnColourLayer(line, std::to_string(colour));
    line.SetColor(cad::kColorByLayer);
}

void PaperSpaceTarget::Text(double x, double y, int colour, double height, double rotationDegrees,
                            std::string_view style, std::string_view text) {
    cad::Text t = doc_.PaperSpace().AddText(text, At(x, y), height > 0 ? height : 1.0);
    Try([&] { t.SetRotation(rotationDegrees * common::kPi / 180); });
    Try([&] { OnColourLayer(t, std::to_string(colour)); });
    Try([&] { t.SetColor(cad::kColorByLayer); });
    Try([&] { t.SetHeight(height); });
    // A style the drawing does not hold (the empty one included) leaves the
    // text in the current style.
    Try([&] { t.SetStyleName(style); });
}

void PaperSpaceTarget::Solid(const std::array<SheetPoint, 4>& c, std::string_view layer) {
    cad::Solid s = doc_.PaperSpace().AddSolid(At(c[0].x, c[0].y), At(c[1].x, c[1].y), At(c[2].x, c[2].y),
                                              At(c[3].x, c[3].y));
    OnColourLayer(s, layer);
    s.SetColor(cad::kColorByLayer);
}

PlotBlock PaperSpaceTarget::InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                                        double rotationRadians) {
    cad::BlockReference ref = doc_.PaperSpace().InsertBlock(At(x, y), name, xScale, yScale, 1.0, rotationRadians);
    return PlotBlock{ref.Handle()};
}

void PaperSpaceTarget::SetBlockColour(PlotBlock block, int colour) {
    cad::Entity e = doc_.HandleToObject(block.id);
    if (e) e.SetColor(colour);
}

void PaperSpaceTarget::FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) {
    cad::Entity e = doc_.HandleToObject(block.id);
    if (!e) throw cad::InvalidInput("no block reference");
    cad::BlockReference ref(e);
    const std::string want = UpperTrim(tag);
    for (cad::Attribute& a : ref.GetAttributes()) {
        if (UpperTrim(a.TagString()) != want) continue;
        const cad::Point3 p = a.InsertionPoint();
        if (!explode) {
            a.SetTextString(text);
            continue;
        }
        cad::Text t = doc_.PaperSpace().AddText(text, p, 1.0);
        t.SetRotation(a.Rotation());
        t.SetLayer(a.Layer());
        t.SetColor(a.Color());
        t.SetHeight(a.Height());
        Try([&] { t.SetStyleName(a.StyleName()); });
        t.SetAlignment(a.Alignment());
        if (a.Alignment() != cad::TextAlignment::Left) t.SetTextAlignmentPoint(p);
    }
}

void PaperSpaceTarget::PaperText(double x, double y, std::string_view text, double height, double rotationRadians,
                                 int colour, std::string_view layer) {
    cad::Text t = doc_.PaperSpace().AddText(text, At(x, y), height);
    if (rotationRadians != 0) t.SetRotation(rotationRadians);
    if (!layer.empty()) OnColourLayer(t, layer);
    if (colour != kKeepColour) t.SetColor(colour);
}

void PaperSpaceTarget::SetLayerColour(std::string_view layer, int colour) {
    cad::LayerEntry entry = doc_.Layers().Add(layer);
    if (colour >= 1 && colour <= 255) entry.SetColor(colour);
}

void PaperSpaceTarget::PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                                std::string_view layer) {
    doc_.Layers().Add(layer);
    cad::Text t = doc_.ModelSpace().AddText(text, {at.x, at.y, at.z}, height);
    t.SetLayer(layer);
    t.SetRotation(rotationRadians);
}

void PaperSpaceTarget::PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) {
    doc_.Layers().Add(layer);
    cad::Line l = doc_.ModelSpace().AddLine({from.x, from.y, from.z}, {to.x, to.y, to.z});
    l.SetLayer(layer);
}

std::optional<std::array<PlanPoint, 2>> PaperSpaceTarget::PlanLineEnds(std::uint64_t handle) {
    cad::Entity e = doc_.HandleToObject(handle);
    if (!e || e.Type() != "LINE") return std::nullopt;
    cad::Line l(e);
    const cad::Point3 s = l.StartPoint(), t = l.EndPoint();
    return std::array<PlanPoint, 2>{PlanPoint{s.x, s.y, s.z}, PlanPoint{t.x, t.y, t.z}};
}

}  // namespace talvo::profile::plotter
