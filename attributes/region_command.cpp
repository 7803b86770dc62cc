#include "attributes/region_command.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include <boost/geometry.hpp>

#include "attributes/catchment_blocks.h"
#include "attributes/drawing_ops.h"
#include "attributes/geos_polygonize.h"
#include "attributes/pipe_labels.h"
#include "attributes/placement.h"
#include "attributes/plan_lookup.h"
#include "attributes/set_area.h"
#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/polyline.h"
#include "cad/entities/text.h"
#include "cad/entity_batch.h"
#include "cad/geometry.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "cad/record_factory.h"
#include "cad/record_fields.h"
#include "cad/shapes.h"
#include "common/counted.h"
#include "common/leading_number.h"
#include "common/print_form.h"
#include "common/rounding.h"
#include "common/text.h"
#include "model/network_line_name.h"
#include "model/xdata_formats.h"

namespace talvo::attributes {

double AreaShareHectares(double lineLength, double totalArea, double labelLengthSum) {
    if (labelLengthSum == 0) return 0;
    return lineLength * totalArea / labelLengthSum / 10000;
}

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;

constexpr std::string_view kCommand = "REGION";
constexpr std::string_view kTempLayer = "TEMP";
constexpr std::string_view kDenTextLayer = "DEN-TXT";
constexpr std::string_view kAreaOutlineLayer = "AREA-PLine";
constexpr std::string_view kDenOutlineLayer = "Den-Pline";

BgPolygon ToPolygon(const std::vector<PlanPoint>& ring) {
    BgPolygon p;
    for (const PlanPoint& q : ring) p.outer().emplace_back(q.x, q.y);
    bg::correct(p);
    return p;
}

class RegionRun {
public:
    RegionRun(AttributeContext& ctx, LookupWay way)
        : ctx_(ctx), doc_(ctx.doc), rep_(ctx.reporter), way_(way) {}

    void Run();
    // What a stop left, for the log.
    std::string Stopped() const;

private:
    void Poll() { ThrowOnEsc(ctx_); }
    void Mark(const cad::Point3& at, int code, std::string_view message) { model::MarkError(ctx_, at, code, message); }
    void ClearOutputLayers();
    std::vector<cad::Line> BoundaryLines(int pass);
    void JointCheck(const std::vector<cad::Line>& boundary);
    bool EndMeetsAnotherBoundary(const cad::Line& h, const cad::Point3& end);
    void NameCurvesOnBoundaryLayers();
    // Sets the line's start (code 10) or end (11) to the point.
    void MoveEnd(cad::Line& line, int code, const cad::Point3& to);
    void LabelCheck(const std::vector<cad::Line>& boundary);
    void BuildAndProcess(int pass, std::vector<cad::Line>& boundary);
    std::vector<PlanRegion> Regions(std::vector<PlanSegment> segments);
    void ProcessRegion(int pass, int index, const PlanRegion& region);
    void DensityZone(int index, const std::vector<cad::Entity>& texts, const std::vector<cad::BlockReference>& blocks);
    bool Catchment(int index, const std::vector<cad::Entity>& texts, const std::vector<cad::BlockReference>& blocks,
                   const cad::Point3& inside);
    void CleanUpPass();

    AttributeContext& ctx_;
    cad::CadDoc& doc_;
    cad::Reporter& rep_;
    LookupWay way_;
    // What the passes look for, gathered once after the pipe labels are
    // written: the texts of both layers, the region blocks, the network
    // lines and the boundary lines. What the passes draw is none of these
    // but the blocks of pass 1.
    enum Kind : std::size_t { kLabels, kDensityTexts, kBlocks, kLines, kBoundary };
    std::unique_ptr<PlanLookup> lookup_;
    // The region blocks of pass 1 after the first, built whole as the calls
    // that make the first leave them.
    std::optional<cad::EntityBatch> blocks_;
    std::string blockName_;
    std::string_view blockLayer_;
    long assigned_ = 0;   // lines given an area above 0
    std::int64_t openEnds_ = 0;   // boundary ends the joint check found meeting no other boundary
    int pass_ = 0;        // the pass running (0 before the first)
    std::unordered_set<const cad::Record*> written_;   // lines whose area this run wrote
    // The walks of the whole drawing for the boundary lines and for the
    // scratch layers are made once; later passes take what the drawing
    // holds on those layers from what this command knows it did there,
    // and walk the drawing again only when that cannot say.
    std::vector<std::vector<cad::Line>> boundaryByLayer_;   // of kBoundaryLayers, as the first pass found them
    std::size_t boundaryWalked_ = 0;    // entities of the drawing when they were found
    std::vector<cad::Entity> movedToScratch_;   // lines put on the scratch layer since the last clean-up
    std::size_t scratchWalked_ = 0;     // entities of the drawing when the scratch layers were last emptied
    // The regions of each pass's linework: a pass whose linework is that of
    // an earlier one to the bit (no density lines: the first and the last)
    // takes its regions.
    std::vector<std::pair<std::vector<PlanSegment>, std::vector<PlanRegion>>> built_;
};

constexpr std::string_view kBoundaryLayers[] = {"AREA", "DENSITY", "AREA-DENSITY"};
constexpr std::string_view kScratchLayers[] = {"TEMP", "A-REGION", "T-REGION"};

// Whether a drawing's selection of the layer (and the type, when given)
// in model space takes the entity.
bool SelectedOn(const cad::Entity& e, std::string_view type, std::string_view layer) {
    if (e.Erased() || cad::InPaperSpace(*e.record())) return false;
    if (!type.empty() && !common::SameName(type, cad::TrimBlanks(e.Type()))) return false;
    return common::SameName(layer, cad::TrimBlanks(e.Layer()));
}

// The first of the layers the selection would take the entity on, or npos.
template <std::size_t N>
std::size_t SelectedLayer(const cad::Entity& e, std::string_view type, const std::string_view (&layers)[N]) {
    for (std::size_t k = 0; k < N; ++k)
        if (SelectedOn(e, type, layers[k])) return k;
    return std::string_view::npos;
}

void RegionRun::ClearOutputLayers() {
    // The scratch layers and the markers go whole; on the layers that the
    // engineer's own outlines and blocks share (Set Area draws there too)
    // only what this command made goes.
    std::vector<cad::Entity> doomed;
    const auto found = SelectAllOnLayers(doc_, "TEST_SSET2",
                                         {{"", "T-REGION"}, {"", "TEMP"}, {"", "A-REGION"}, {"", "ERROR"},
                                          {"", "AREA-PLine"}, {"", "DEN-TXT"}, {"", "DEn-Pline"}, {"", "AREA-BLOCK"}});
    for (std::size_t k = 0; k < 4; ++k) doomed.insert(doomed.end(), found[k].begin(), found[k].end());
    for (std::size_t k = 4; k < found.size(); ++k)
        for (const cad::Entity& e : found[k]) {
            const bool ownBlock = e.Type() == "INSERT" && common::SameName(cad::BlockReference(e).Name(), kRegionBlock);
            if (ownBlock || IsRegionWork(e)) doomed.push_back(e);
        }
    rep_.ShowProgress(0);
    rep_.LogMessage("Region\r\nSet Area And Population to sewer");
    rep_.SetPercentText("");
    rep_.SetStatus("Clear Region Layers");
    for (std::size_t k = 0; k < doomed.size(); ++k) {
        Poll();
        rep_.ReportProgress(static_cast<std::int64_t>(k), static_cast<std::int64_t>(doomed.size()));
        if (!doomed[k].Erased()) doomed[k].Erase();
    }
    scratchWalked_ = doc_.drawing().entities.size();
}

std::vector<cad::Line> RegionRun::BoundaryLines(int pass) {
    auto wanted = [pass](std::size_t k) { return (k != 0 || pass != 2) && (k != 1 || pass != 3); };
    // What the first pass found, less what left the layers since: nothing
    // this command does puts a line onto a boundary layer or moves one
    // between them, which is looked at before the list is trusted.
    auto known = [&] {
        if (boundaryByLayer_.empty() || way_ == LookupWay::PerQuestion) return false;
        for (std::size_t k = 0; k < boundaryByLayer_.size(); ++k)
            for (const cad::Line& l : boundaryByLayer_[k]) {
                const std::size_t now = SelectedLayer(l, "LINE", kBoundaryLayers);
                if (now != std::string_view::npos && now != k) return false;
            }
        const auto& ents = doc_.drawing().entities;
        for (std::size_t i = boundaryWalked_; i < ents.size(); ++i)
            if (common::SameName(cad::TrimBlanks(ents[i]->Type()), "LINE") &&
                SelectedLayer(doc_.ObjectOf(ents[i].get()), "LINE", kBoundaryLayers) != std::string_view::npos)
                return false;
        return true;
    };
    std::vector<cad::Line> out;
    if (known()) {
        for (std::size_t k = 0; k < boundaryByLayer_.size(); ++k)
            if (wanted(k))
                for (const cad::Line& l : boundaryByLayer_[k])
                    if (SelectedOn(l, "LINE", kBoundaryLayers[k])) out.push_back(l);
        return out;
    }
    std::vector<LayerRequest> layers;
    for (std::size_t k = 0; k < std::size(kBoundaryLayers); ++k)
        if (wanted(k)) layers.push_back({"LINE", std::string(kBoundaryLayers[k])});
    const auto found = SelectAllOnLayers(doc_, "TEST_SSET2", layers);
    for (const std::vector<cad::Entity>& one : found)
        for (const cad::Entity& e : one) out.emplace_back(e);
    if (pass == 1) {
        boundaryByLayer_.clear();
        for (const std::vector<cad::Entity>& one : found) boundaryByLayer_.emplace_back(one.begin(), one.end());
        boundaryWalked_ = doc_.drawing().entities.size();
    }
    return out;
}

bool Near(const cad::Point3& a, const cad::Point3& b, double tol) {
    return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol;
}

// Whether the point lies on the segment, to a rounding of its coordinates:
// the end of a line drawn onto another's middle.
bool PassesThrough(const cad::Point3& a, const cad::Point3& b, const cad::Point3& p) {
    const double rounding = 1e-9 * std::max({1.0, std::abs(p.x), std::abs(p.y)});
    const bg::model::segment<BgPoint> segment(BgPoint(a.x, a.y), BgPoint(b.x, b.y));
    return bg::distance(BgPoint(p.x, p.y), segment) <= rounding;
}

// Where a curve starts and ends, for a message that names it.
std::pair<cad::Point3, cad::Point3> CurveEnds(const cad::Entity& e) {
    const std::vector<cad::Piece> pieces = cad::RecordPieces(*e.record());
    if (!pieces.empty()) return {pieces.front().a, pieces.back().b};
    std::vector<cad::Point3> points =
        e.Type() == "ELLIPSE" ? cad::EllipsePoints(*e.record()) : cad::SplinePoints(*e.record());
    if (points.empty()) return {};
    return {points.front(), points.back()};
}

// Whether the record already holds the point in group `code` as the
// setter would write it: boundaries that meet end to end meet to the bit,
// and writing their ends again would change nothing.
bool HoldsPoint(const cad::Record& r, int code, const cad::Point3& p) {
    const double coordinates[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        const std::optional<std::string_view> now = cad::FieldText(r, code + 10 * k);
        cad::RealText text;
        if (!now || *now != cad::FormatRealInto(text, coordinates[k])) return false;
    }
    return true;
}

void RegionRun::MoveEnd(cad::Line& line, int code, const cad::Point3& to) {
    // Asked one question at a time, every end is written: the way the
    // comparison takes.
    if (way_ == LookupWay::Shared && HoldsPoint(*line.record(), code, to)) return;
    if (code == 10) line.SetStartPoint(to);
    else line.SetEndPoint(to);
}

void RegionRun::JointCheck(const std::vector<cad::Line>& boundary) {
    rep_.ShowProgress(0);
    rep_.LogMessage("Check Area & Density Line");
    rep_.SetStatus("Check Area & Density Line");
    const auto n = static_cast<std::int64_t>(boundary.size());
    for (std::int64_t k = 0; k < n; ++k) {
        Poll();
        rep_.ReportProgress(k + 1, n);
        const cad::Line& h = boundary[k];
        if (h.Erased() || common::SameName(h.Layer(), kTempLayer)) continue;
        const cad::Point3 s = h.StartPoint(), e = h.EndPoint();
        doc_.ZoomWindow(s, e);
        doc_.ZoomScaled(0.5, cad::ZoomScaleType::RelativeToView);
        // One fence for the three boundary layers finds what three would.
        const std::vector<cad::Entity> found = lookup_->Fence(kBoundary, {s, e});
        bool startJoined = false, endJoined = false, coincidentSeen = false;
        for (const cad::Entity& je : found) {
            Poll();
            cad::Line j(je);
            const cad::Point3 js = j.StartPoint(), jend = j.EndPoint();
            if ((Near(js, s, 0.1) && Near(jend, e, 0.1)) || (Near(js, e, 0.1) && Near(jend, s, 0.1))) {
                // One copy of a doubled boundary stays (H is among them: its
                // fence finds it); the others go with the scratch layer at
                // the end of the pass. A copy joins neither end to another
                // boundary.
                if (coincidentSeen) {
                    j.SetLayer(kTempLayer);
                    movedToScratch_.push_back(j);
                }
                coincidentSeen = true;
            } else if (Near(js, s, 0.15)) {
                MoveEnd(j, 10, s);
                startJoined = true;
            } else if (Near(jend, s, 0.15)) {
                MoveEnd(j, 11, s);
                startJoined = true;
            } else if (Near(js, e, 0.15)) {
                MoveEnd(j, 10, e);
                endJoined = true;
            } else if (Near(jend, e, 0.15)) {
                MoveEnd(j, 11, e);
                endJoined = true;
            } else {
                // A fence hit without a meeting point has nowhere to put a
                // marker and is passed over.
                const std::vector<cad::Point3> at = h.IntersectWith(j);
                if (!at.empty())
                    Mark(at.front(), 13,
                         "intersection error (error #13): boundary lines on \"" + h.Layer() + "\" and \"" + j.Layer() +
                             "\" cross at " + model::PlanPointText(at.front()));
            }
        }
        // A copy of another line, gone with the scratch layer: the line it
        // copies answers for the ends.
        if (common::SameName(h.Layer(), kTempLayer) || h.Length() <= 0.1) continue;
        for (const auto& [end, joined] : {std::pair{s, startJoined}, std::pair{e, endJoined}}) {
            if (joined || EndMeetsAnotherBoundary(h, end)) continue;
            ++openEnds_;
            Mark(end, 12,
                 "Line intersection (error #12): a boundary line on \"" + h.Layer() + "\" ends at " +
                     model::PlanPointText(end) +
                     " and meets no other boundary line there: the region it should close is open");
        }
    }
    if (openEnds_ > 0)
        rep_.LogMessage("Region: " + common::Counted(openEnds_, "boundary end meets", "boundary ends meet") +
                        " no other boundary line (error #12, named above): close them, or the regions they part "
                        "are taken as one");
}

// Whether another boundary line meets H's end: one of its ends lies within
// the joint tolerance of it (and is moved onto it, as the fence's are), or
// it passes through it. The fence along H finds only what crosses H: an
// end that stops just short of H's end crosses nothing.
bool RegionRun::EndMeetsAnotherBoundary(const cad::Line& h, const cad::Point3& end) {
    const cad::Point3 corner1{end.x - 0.15, end.y - 0.15, end.z}, corner2{end.x + 0.15, end.y + 0.15, end.z};
    bool meets = false;
    for (const cad::Entity& je : lookup_->Crossing(kBoundary, corner1, corner2)) {
        Poll();
        if (je == h) continue;
        cad::Line j(je);
        const cad::Point3 js = j.StartPoint(), jend = j.EndPoint();
        if (Near(js, end, 0.15)) {
            MoveEnd(j, 10, end);
            meets = true;
        } else if (Near(jend, end, 0.15)) {
            MoveEnd(j, 11, end);
            meets = true;
        } else if (PassesThrough(js, jend, end)) {
            meets = true;
        }
    }
    return meets;
}

void RegionRun::NameCurvesOnBoundaryLayers() {
    // Only LINEs bound the regions: a curve on a boundary layer leaves a gap
    // that merges the regions it was drawn to part.
    const std::vector<cad::Entity> curves =
        SelectAll(doc_, "TEST_SS3", TypeOn("ARC,CIRCLE,LWPOLYLINE,POLYLINE,ELLIPSE,SPLINE", "AREA,DENSITY,AREA-DENSITY"));
    for (const cad::Entity& c : curves) {
        Poll();
        const auto [from, to] = CurveEnds(c);
        Mark(from, 12,
             "Line intersection (error #12): the " + std::string(c.Type()) + " on \"" + c.Layer() + "\" from " +
                 model::PlanPointText(from) + " to " + model::PlanPointText(to) +
                 " is no boundary to Region, which takes LINEs only: draw it as lines");
    }
}

void RegionRun::LabelCheck(const std::vector<cad::Line>& boundary) {
    rep_.ShowProgress(0);
    rep_.LogMessage("Check Area & Pop Line");
    rep_.SetStatus("Check Area&Pop Line");
    const auto n = static_cast<std::int64_t>(boundary.size());
    for (std::int64_t k = 0; k < n; ++k) {
        Poll();
        rep_.ReportProgress(k + 1, n);
        const cad::Line& h = boundary[k];
        if (h.Erased()) continue;
        for (const cad::Entity& t : lookup_->Fence(kLabels, {h.StartPoint(), h.EndPoint()})) {
            if (!IsPipeLabel(t)) continue;
            Mark(ReferencePoint(t), 10, "Line intersection (error #10)");
            break;
        }
    }
}

void RegionRun::BuildAndProcess(int pass, std::vector<cad::Line>& boundary) {
    doc_.ZoomExtents();
    std::vector<PlanSegment> segments;
    const auto n = static_cast<std::int64_t>(boundary.size());
    for (std::int64_t k = 0; k < n; ++k) {
        rep_.ShowProgress(static_cast<int>(100 * k / std::max<std::int64_t>(n, 1)));
        Poll();
        cad::Line& l = boundary[k];
        if (l.Erased() || common::SameName(l.Layer(), kTempLayer)) continue;
        cad::Point3 s = l.StartPoint(), e = l.EndPoint();
        if (s.z != 0 || e.z != 0) {
            s.z = e.z = 0;
            l.SetStartPoint(s);
            l.SetEndPoint(e);
        }
        segments.push_back({{s.x, s.y}, {e.x, e.y}});
    }
    doc_.ZoomExtents();
    std::vector<PlanRegion> regions = Regions(std::move(segments));
    const int count = static_cast<int>(regions.size());
    rep_.LogMessage("Analiz Regions dataPass " + std::to_string(pass) + "\r\n" + std::to_string(count) + " Regions");
    rep_.ShowProgress(0);
    rep_.SetStatus("Analiz Regions dataPass " + std::to_string(pass));
    for (int i = 0; i < count; ++i) {
        Poll();
        rep_.ShowProgress(static_cast<int>(static_cast<double>(i) / count * 100));
        rep_.SetStatus(std::to_string(i + 1) + " from " + std::to_string(count));
        ProcessRegion(pass, i, regions[i]);
        Poll();
    }
}

static_assert(sizeof(PlanSegment) == 4 * sizeof(double), "segments compared as their bytes");

std::vector<PlanRegion> RegionRun::Regions(std::vector<PlanSegment> segments) {
    if (way_ == LookupWay::PerQuestion) return PolygonizeSegments(segments);
    auto same = [&](const std::vector<PlanSegment>& other) {
        return other.size() == segments.size() &&
               (segments.empty() ||
                std::memcmp(other.data(), segments.data(), segments.size() * sizeof(PlanSegment)) == 0);
    };
    for (const auto& [linework, regions] : built_)
        if (same(linework)) return regions;
    std::vector<PlanRegion> regions = PolygonizeSegments(segments);
    built_.emplace_back(std::move(segments), regions);
    return regions;
}

void RegionRun::ProcessRegion(int pass, int index, const PlanRegion& region) {
    std::vector<cad::Point3> ring;
    cad::Box3 box;
    for (const PlanPoint& p : region.outer) {
        ring.push_back({p.x, p.y, 0});
        box.Add(ring.back());
    }
    doc_.ZoomWindow(box.min, box.max);
    doc_.ZoomScaled(0.9, cad::ZoomScaleType::RelativeToView);

    // What lies in a face that the region surrounds belongs to that face.
    std::vector<BgPolygon> holes;
    for (const auto& h : region.holes) holes.push_back(ToPolygon(h));
    auto inHole = [&](const cad::Entity& e) {
        if (holes.empty()) return false;
        const cad::Point3 p = ReferencePoint(e);
        return std::any_of(holes.begin(), holes.end(),
                           [&](const BgPolygon& h) { return bg::within(BgPoint(p.x, p.y), h); });
    };
    // The pipe labels, then the texts of the density layer.
    const std::vector<cad::Entity> labels = lookup_->Inside(kLabels, ring);
    const std::vector<cad::Entity> density = lookup_->Inside(kDensityTexts, ring);
    std::vector<cad::Entity> texts;
    for (const cad::Entity& t : labels)
        if (IsPipeLabel(t) && !inHole(t)) texts.push_back(t);
    for (const cad::Entity& t : density)
        if (!inHole(t)) texts.push_back(t);
    std::vector<cad::BlockReference> blocks;
    if (pass >= 2) {
        for (const cad::Entity& b : lookup_->Inside(kBlocks, ring))
            if (!inHole(b)) blocks.emplace_back(b);
        cad::Polyline outline = doc_.ModelSpace().AddPolyline(ring);
        const double width = pass == 2 ? 1.2 : 0.3;
        outline.SetWidths(0, ring.size() - 1, width, width);
        outline.SetLayer(pass == 2 ? "DEN-Pline" : "AREA-Pline");
        outline.SetColor(cad::kColorByLayer);
        TagAsMade(outline, kCommand);
    }

    RegionAnchor anchor = AnchorOfRegion(ring);
    // A corner so sharp that the point near it falls outside the region
    // would leave the region's block where no pass finds it.
    const BgPolygon face = ToPolygon(region.outer);
    if (!bg::within(BgPoint(anchor.inside.x, anchor.inside.y), face))
        anchor.inside = {region.interior.x, region.interior.y, 0};

    if (pass == 2) DensityZone(index, texts, blocks);
    const bool hasPipe = pass == 3 ? Catchment(index, texts, blocks, anchor.inside) : true;

    cad::Line leader = doc_.ModelSpace().AddLine(anchor.leftmost, anchor.inside);
    leader.SetLayer(kDenTextLayer);
    TagAsMade(leader, kCommand);
    if (pass == 1) {
        const std::string area = CadNumberText(common::RoundHalfEven(region.area));
        if (blocks_) {
            cad::EntityBatch::InsertLook look;
            look.layer = blockLayer_;
            look.text = [&](std::string_view tag) -> std::optional<std::string> {
                if (common::SameName(common::Trim(tag), "AREA")) return area;
                return std::nullopt;
            };
            SplitMade(blocks_->InsertBlock(anchor.inside, blockName_, 0.1, 0.1, 0.1, 0, nullptr, &look));
            Poll();
        } else {
            // The first defines the block when the drawing lacks it (which
            // makes its layer the current one); the others are built whole.
            cad::BlockReference b = InsertCatchmentBlock(doc_, kRegionBlock, anchor.inside, 0.1);
            b.SetLayer("area-block");
            Poll();
            SetAttribute(b, "AREA", area);
            // Asked one question at a time, the calls make every block: the
            // way the comparison takes.
            if (way_ == LookupWay::Shared) {
                blockName_ = b.Name();
                blocks_.emplace(doc_.ModelSpace());
                blockLayer_ = blocks_->Layer("area-block");
            }
        }
    }
    // Named by a point inside, where the marker ends: the zone number alone
    // is found only in the blocks.
    if (!hasPipe)
        Mark(anchor.inside, 11, "No Pipe in Zone (Error #11): zone " + std::to_string(index) + " at " +
                                    model::PlanPointText(anchor.inside));
}

void RegionRun::DensityZone(int index, const std::vector<cad::Entity>& texts,
                            const std::vector<cad::BlockReference>& blocks) {
    const auto n = static_cast<std::int64_t>(texts.size());
    bool haveC = false, differ = false;
    double c = 0;
    std::string read;   // the coefficients read, with their points
    for (std::int64_t k = 0; k < n; ++k) {
        rep_.ShowProgress(static_cast<int>(100 * (k + 1) / n));
        Poll();
        const cad::Entity& e = texts[k];
        if (e.Type() != "TEXT" || !common::SameName(e.Layer(), "DENSITY")) continue;
        const std::string s = cad::Text(e).TextString();
        if (!common::StartsWithNoCase(s, "C=")) continue;
        const double value = CatchmentTextValue(s);
        differ = differ || (haveC && value != c);
        c = value;
        haveC = true;
        read += (read.empty() ? "" : ", ") + CadNumberText(value) + " at " + model::PlanPointText(ReferencePoint(e));
    }
    const std::string zone = "CZ-" + std::to_string(index);
    // Two coefficients in one zone: mostly two zones that an open density
    // boundary joined.
    if (differ)
        rep_.LogMessage(zone + " holds C= texts of different values (" + read + "): the last, " + CadNumberText(c) +
                        ", is taken; is a density boundary between them open?");
    // A zone without its own coefficient gets 0 and says so, never the
    // coefficient of the zone before it.
    if (!haveC && !blocks.empty()) rep_.LogMessage(zone + " C=0 (no C= text)");
    const std::string cText = CadNumberText(common::RoundToDecimals(c, 2));
    for (const cad::BlockReference& b : blocks) {
        const BlockAttributes attributes(b);
        attributes.Set("CZONE", zone);
        attributes.Set("CVALUE", cText);
        cad::BlockReference(b).SetLayer(kDenTextLayer);
    }
}

bool RegionRun::Catchment(int index, const std::vector<cad::Entity>& texts,
                          const std::vector<cad::BlockReference>& blocks, const cad::Point3& inside) {
    double tarea = 0, carea = 0;
    std::vector<BlockAttributes> attributes;
    for (cad::BlockReference b : blocks) {
        const BlockAttributes& held = attributes.emplace_back(b);
        const cad::Attribute zone = held.Find("ZONE");
        if (zone) {
            b.SetLayer(kAreaBlockLayer);
            b.SetColor(cad::kColorByLayer);
        }
        const cad::Attribute area = held.Find("AREA"), cvalue = held.Find("CVALUE");
        const double a = area ? common::ReadLeadingNumber(area.TextString()) : 0;
        const double c = cvalue ? common::ReadLeadingNumber(cvalue.TextString()) : 0;
        tarea += a;
        carea += c * a;
    }
    const double cmean = carea > 0 ? carea / tarea : 0;
    const std::string zoneText = std::to_string(index), cmeanText = CadNumberText(common::RoundToDecimals(cmean, 2)),
                      careaText = CadNumberText(carea), tareaText = CadNumberText(tarea);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        attributes[k].Set("ZONE", zoneText);
        attributes[k].Set("CMEAN", cmeanText);
        attributes[k].Set("CAREA", careaText);
        attributes[k].Set("TAREA", tareaText);
    }

    // The lines: each label's window gives the catchment's values to the
    // lines that pass through it.
    bool hasPipe = false;
    double sum = 0;
    std::vector<cad::Entity> labels;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        rep_.ReportProgress(static_cast<std::int64_t>(k + 1), static_cast<std::int64_t>(texts.size()));
        cad::Entity t = texts[k];
        if (IsPipeLabel(t) && common::SameName(t.Layer(), ctx_.sewerLayer)) {
            hasPipe = true;
            sum += LabelItem(t, 2);
            t.SetColor(130);
            labels.push_back(t);
        }
        Poll();
    }
    if (hasPipe && sum == 0)
        Mark(inside, 25, "Pipe length sum =0 in Zone " + std::to_string(index) + " (Error #25)");
    for (std::size_t k = 0; k < labels.size(); ++k) {
        rep_.ReportProgress(static_cast<std::int64_t>(k + 1), static_cast<std::int64_t>(labels.size()));
        const cad::Point3 p = ReferencePoint(labels[k]);
        const auto [corner1, corner2] = LabelWindow(p);
        std::vector<cad::Entity> lines = lookup_->Crossing(kLines, corner1, corner2);
        if (lines.empty()) {
            // The label of a line that is not on the sewer layer.
            cad::Text note = doc_.ModelSpace().AddText("A=" + common::StrForm(LabelItem(labels[k], 3) / 10000), p, 0.5);
            note.SetLayer(kDenTextLayer);
            TagAsMade(note, kCommand);
            continue;
        }
        for (cad::Entity& l : lines) {
            Poll();
            cad::XDataList data = l.GetXData(model::kLineApp);
            if (data.Empty()) {
                Mark(p, 50, "Edit Error");
                continue;
            }
            const double share = AreaShareHectares(cad::Line(l).Length(), tarea, sum);
            if (share > 0) ++assigned_;
            SetLineRealItem(data, 4, share);
            SetLineRealItem(data, 5, cmean);
            l.SetXData(data);
            written_.insert(l.record());
        }
    }
    return hasPipe;
}

void RegionRun::CleanUpPass() {
    // The scratch layers were emptied at the start: what lies there now is
    // what this command moved there, unless something it drew went there.
    auto known = [&] {
        if (way_ == LookupWay::PerQuestion) return false;
        for (const cad::Entity& e : movedToScratch_) {
            const std::size_t now = SelectedLayer(e, "", kScratchLayers);
            if (now != std::string_view::npos && now != 0) return false;
        }
        const auto& ents = doc_.drawing().entities;
        for (std::size_t i = scratchWalked_; i < ents.size(); ++i)
            if (!ents[i]->erased &&
                SelectedLayer(doc_.ObjectOf(ents[i].get()), "", kScratchLayers) != std::string_view::npos)
                return false;
        return true;
    };
    std::vector<cad::Entity> doomed;
    if (known()) {
        for (const cad::Entity& e : movedToScratch_)
            if (SelectedOn(e, "", kScratchLayers[0])) doomed.push_back(e);
        // In drawing order, as a selection gives them; a line moved twice once.
        std::vector<std::pair<std::size_t, cad::Entity>> ordered;
        for (const cad::Entity& e : doomed) ordered.emplace_back(doc_.OrdinalOf(e.record()), e);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        ordered.erase(std::unique(ordered.begin(), ordered.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      ordered.end());
        doomed.clear();
        for (const auto& [at, e] : ordered) doomed.push_back(e);
    } else {
        for (const std::vector<cad::Entity>& found :
             SelectAllOnLayers(doc_, "TEST_SSET2", {{"", "TEMP"}, {"", "A-REGION"}, {"", "T-REGION"}}))
            doomed.insert(doomed.end(), found.begin(), found.end());
    }
    for (std::size_t k = 0; k < doomed.size(); ++k) {
        doomed[k].Erase();
        Poll();
    }
    movedToScratch_.clear();
    scratchWalked_ = doc_.drawing().entities.size();
    model::ClearPanels(rep_);
}

void RegionRun::Run() {
    ctx_.esc.Open();
    cad::BeginDocumentCommand(ctx_.app, doc_, rep_);
    doc_.ZoomExtents();
    cad::ClearErrorMarkers(doc_, ctx_.prompter);
    ClearOutputLayers();
    EnsureLayer(doc_, "REGION");
    EnsureLayer(doc_, "TEMP");
    EnsureLayer(doc_, "T-REGION");
    EnsureLayer(doc_, "AREA-PLine", 60);
    EnsureLayer(doc_, "A-REGION");
    EnsureLayer(doc_, "DEN-TXT");
    EnsureLayer(doc_, "ERROR");
    EnsureLayer(doc_, kDenOutlineLayer, 5);
    EnsureLayer(doc_, "density");
    EnsureLayer(doc_, "AREA-DENSITY");
    EnsureLayer(doc_, kAreaBlockLayer, 4);
    for (cad::LayerEntry layer : doc_.Layers().All())
        for (std::string_view name : {"AREA-PLine", "DEN-TXT", "Den_Pline", "AREA", "SEWER", "DENSITY", "AREA-DENSITY"})
            if (common::SameName(layer.Name(), name)) layer.SetLayerOn(true);

    for (int pass = 1; pass <= 3; ++pass) {
        pass_ = pass;
        if (pass == 1) {
            if (!WritePipeLabels(ctx_, {})) throw EscCancel{};
            lookup_ = std::make_unique<PlanLookup>(
                doc_,
                std::vector<LookupKind>{{TypeOn("TEXT", ctx_.sewerLayer), "reg_sset4"},
                                        {TypeOn("TEXT", "Density"), "reg_sset4"},
                                        {{{0, "INSERT"}, {2, std::string(kRegionBlock)}}, "blk_sset4"},
                                        {TypeOn("LINE", ctx_.sewerLayer), "TEST_SSET2"},
                                        {TypeOn("line", "AREA-DENSITY,area,Density"), "TEST_SS3"}},
                way_);
        }
        rep_.SetPercentText("");
        std::vector<cad::Line> boundary = BoundaryLines(pass);
        Poll();
        if (pass == 3) LabelCheck(boundary);
        doc_.ZoomExtents();
        if (pass == 1) {
            JointCheck(boundary);
            NameCurvesOnBoundaryLayers();
        }
        if (boundary.size() >= 2) BuildAndProcess(pass, boundary);
        blocks_.reset();
        CleanUpPass();
        Poll();
    }
    if (assigned_ == 0) {
        // A network without catchments would be designed at no flow.
        const std::string none = "Region: no line got an area (no closed catchment holds a pipe label)";
        rep_.LogMessage(none);
        ctx_.prompter.Message(none);
    } else {
        rep_.LogMessage("Region: " + std::to_string(assigned_) + " line areas assigned");
    }
    rep_.LogMessage("Region...");
}

std::string RegionRun::Stopped() const {
    const std::string again = "; run Region again before Get Data";
    if (pass_ == 0)
        return "before its first pass: no line's area changed, and what an earlier Region drew is partly erased" +
               again;
    const std::string at = "in pass " + std::to_string(pass_) + " of 3";
    if (written_.empty())
        return at + ": no line's area changed, and its pipe labels, regions and blocks are partly drawn" + again;
    return at + ": " + common::Counted(static_cast<std::int64_t>(written_.size()), "line", "lines") +
           " got a new area and run-off coefficient and the others keep what they had" + again;
}

}  // namespace

CommandOutcome AssignAreasFromRegions(AttributeContext& ctx, LookupWay way) {
    RegionRun run(ctx, way);
    return RunGuarded(ctx, "Region", [&] { run.Run(); }, [&] { return run.Stopped(); });
}

}  // namespace talvo::attributes
