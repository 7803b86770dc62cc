/*
 * Turns each drawing call into a RecordedCall and passes it to Keep, which counts it and normally
 * appends it to calls, so the list follows the order of plotting. Coordinates and angles are
 * stored as given, without any mapping. Of and TextsEqual then return copies of the matching
 * records. PlanLineEnds is a query and leaves no record.
 */
#include "profile/plotter/recording_target.h"

#include <algorithm>
#include <cctype>

#include "cad/cad_errors.h"

namespace talvo::profile::plotter {

namespace {
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}
}  // namespace

// With countOnly set, count still rises but calls does not grow, so Of and TextsEqual find nothing
// from that time.
void RecordingTarget::Keep(RecordedCall c) {
    ++count;
    if (!countOnly) calls.push_back(std::move(c));
}

void RecordingTarget::Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::Line;
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2, c.colour = colour;
    // A line has no text of its own, so its line type is kept in the text field.
    c.text = std::string(lineType);
    Keep(std::move(c));
}

void RecordingTarget::Text(double x, double y, int colour, double height, double rotationDegrees,
                           std::string_view style, std::string_view text) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::Text;
    // Degrees here, whereas blocks, paper texts and plan texts store radians in the same rotation
    // field.
    c.x1 = x, c.y1 = y, c.colour = colour, c.height = height, c.rotation = rotationDegrees;
    // The style goes into value, which leaves text for the words that TextsEqual compares.
    c.value = std::string(style);
    c.text = std::string(text);
    Keep(std::move(c));
}

void RecordingTarget::FilledBox(double x1, double y1, double x2, double y2, std::uint32_t rgb) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::Box;
    // The field holds a 0x00BBGGRR screen colour for a box, not a colour number as it does for a
    // line.
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2, c.colour = static_cast<int>(rgb);
    Keep(std::move(c));
}

void RecordingTarget::Solid(const std::array<SheetPoint, 4>& corners, std::string_view layer) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::Solid;
    c.corners = corners;
    c.layer = std::string(layer);
    Keep(std::move(c));
}

PlotBlock RecordingTarget::InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                                       double rotationRadians) {
    // Looked up in upper case, so "title" and "TITLE" are refused alike. The throw comes before
    // Keep, so a refused insertion is not counted and uses up no id; a retry succeeds once the
    // name has left the set.
    if (undefinedBlocks.count(Upper(name))) throw cad::BlockNotDefined(std::string(name));
    RecordedCall c;
    c.kind = RecordedCall::Kind::Block;
    c.text = std::string(name);
    c.x1 = x, c.y1 = y, c.xScale = xScale, c.yScale = yScale, c.rotation = rotationRadians;
    // Raised before use, and the same id goes into the record and the returned PlotBlock. Later
    // colour and attribute records carry it in block, which ties them to this insertion.
    c.block = ++nextBlock_;
    Keep(std::move(c));
    return PlotBlock{nextBlock_};
}

void RecordingTarget::SetBlockColour(PlotBlock block, int colour) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::BlockColour;
    c.block = block.id;
    c.colour = colour;
    Keep(std::move(c));
}

void RecordingTarget::FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::Attribute;
    c.block = block.id;
    // The tag is in text and the filled-in words are in value, so a search for the words must look
    // at value.
    c.text = std::string(tag);
    c.value = std::string(text);
    c.explode = explode;
    Keep(std::move(c));
}

void RecordingTarget::PaperText(double x, double y, std::string_view text, double height, double rotationRadians,
                                int colour, std::string_view layer) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::PaperText;
    // The colour is stored unchanged, so kKeepColour shows up as -1.
    c.x1 = x, c.y1 = y, c.height = height, c.rotation = rotationRadians, c.colour = colour;
    c.text = std::string(text);
    c.layer = std::string(layer);
    Keep(std::move(c));
}

void RecordingTarget::SetLayerColour(std::string_view layer, int colour) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::LayerColour;
    c.layer = std::string(layer);
    c.colour = colour;
    Keep(std::move(c));
}

void RecordingTarget::PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                               std::string_view layer) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::PlanText;
    // The plan point's z is not recorded, here or in PlanLine; a test can check x and y alone.
    c.x1 = at.x, c.y1 = at.y, c.height = height, c.rotation = rotationRadians;
    c.text = std::string(text);
    c.layer = std::string(layer);
    Keep(std::move(c));
}

void RecordingTarget::PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) {
    RecordedCall c;
    c.kind = RecordedCall::Kind::PlanLine;
    c.x1 = from.x, c.y1 = from.y, c.x2 = to.x, c.y2 = to.y;
    c.layer = std::string(layer);
    Keep(std::move(c));
}

std::optional<std::array<PlanPoint, 2>> RecordingTarget::PlanLineEnds(std::uint64_t handle) {
    // The answer comes from the lineEnds callback when one is set; otherwise the line counts as
    // having no known ends.
    return lineEnds ? lineEnds(handle) : std::nullopt;
}

std::vector<RecordedCall> RecordingTarget::Of(RecordedCall::Kind kind) const {
    std::vector<RecordedCall> r;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(r), [&](const RecordedCall& c) { return c.kind == kind; });
    return r;
}

// An exact, case-sensitive match on sheet texts; paper and plan texts have kinds of their own and
// are found through Of.
std::vector<RecordedCall> RecordingTarget::TextsEqual(std::string_view text) const {
    std::vector<RecordedCall> r;
    for (const RecordedCall& c : calls)
        if (c.kind == RecordedCall::Kind::Text && c.text == text) r.push_back(c);
    return r;
}

}  // namespace talvo::profile::plotter
