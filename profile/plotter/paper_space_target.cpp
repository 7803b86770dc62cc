/*
 * Draws plotted entities into paper space, shifted by the view's insertion point, and plan labels
 * into model space. A drawing call first asks for its layer as the drawing spells it: if the layer
 * is there, the entity goes whole through a batch, otherwise it is added to the document and given
 * its properties one by one. InsertBlock must come before the fills of its block, because it
 * leaves behind the record, the attribute looks and the cached forms that FillAttribute works
 * from. Those caches hold views given by the batch, so the batch has to outlive them.
 */
#include "profile/plotter/paper_space_target.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

#include "cad/cad_errors.h"
#include "cad/entities/line.h"
#include "common/leading_number.h"
#include "common/rounding.h"
#include "common/text.h"

namespace talvo::profile::plotter {

namespace {

// Only blanks are taken off the front, while blanks and NULs come off the end; a tab stays. " ab"
// with a trailing NUL becomes "AB".
std::string UpperTrim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    std::string r(s);
    // The cast to unsigned char matters: toupper is undefined for a negative char, which bytes
    // above ASCII can be.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Each property step stands alone: one the drawing refuses is skipped.
template <class F>
void Try(F&& f) {
    // Only CadError is swallowed; an exception of another kind still reaches the caller.
    try {
        f();
    } catch (const cad::CadError&) {
    }
}

}  // namespace

cad::Point3 PaperSpaceTarget::At(double x, double y) const {
    return {view_.InsertPoint[0] + x, view_.InsertPoint[1] + y, 0.0};
}

// The known set is keyed by the trimmed upper-case name, so "Wall" and " wall" share one entry and
// the layer table is asked once for both. A layer the drawing already holds keeps its colour.
void PaperSpaceTarget::OnColourLayer(cad::Entity& e, std::string_view layer) {
    std::string key = UpperTrim(layer);
    if (!knownLayers_.count(key)) {
        if (!doc_.Layers().Has(layer)) {
            cad::LayerEntry entry = doc_.Layers().Add(layer);
            const double n = common::ReadLeadingNumber(layer);
            // A new layer takes its colour from the number its name starts with: "12" gets colour
            // 12, while "0" or "300" keeps whatever colour Add gave it.
            if (n >= 1 && n <= 255) entry.SetColor(static_cast<int>(n));
        }
        // Noted only once the layer is there, so a call that threw in Add is tried again next
        // time.
        knownLayers_.insert(std::move(key));
    }
    e.SetLayer(layer);
}

// Made on first use and then kept for the life of the target. Replacing it would leave the cached
// layer, style and tag views dangling.
cad::EntityBatch& PaperSpaceTarget::Batch() {
    if (!batch_) batch_.emplace(doc_.PaperSpace());
    return *batch_;
}

cad::EntityBatch& PaperSpaceTarget::PlanBatch() {
    if (!planBatch_) planBatch_.emplace(doc_.ModelSpace());
    return *planBatch_;
}

// Gives nullopt when the layer is missing and remembers nothing about the miss, so a layer made
// later is found by a later call. The table flag only ever turns true; until then the table is
// looked for at each call.
std::optional<std::string_view> PaperSpaceTarget::ExistingLayer(std::string_view layer) {
    // Without a layer table the first OnColourLayer makes one.
    if (!layerTable_) layerTable_ = doc_.drawing().FindTable("LAYER") != nullptr;
    if (!layerTable_) return std::nullopt;
    try {
        return Batch().Layer(layer);
    } catch (const cad::LayerNotFound&) {
        return std::nullopt;
    }
}

// ColourLayer comes here for a colour of 0 to 256 only while its array slot is empty, which is why
// just the other colours are looked up in the map first.
std::optional<std::string_view> PaperSpaceTarget::FindColourLayer(int colour) {
    const bool small = colour >= 0 && colour < static_cast<int>(colourLayerOf_.size());
    if (!small)
        if (auto it = colourLayers_.find(colour); it != colourLayers_.end()) return it->second;
    auto own = ExistingLayer(std::to_string(colour));
    // Only a hit is stored. After a miss the caller makes the layer through OnColourLayer, and the
    // next entity of that colour asks again and can go through the batch.
    if (own) {
        if (small) colourLayerOf_[static_cast<std::size_t>(colour)] = own;
        else colourLayers_.emplace(colour, *own);
    }
    return own;
}

namespace {

bool Finite(const cad::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Blanks off the front, blanks and NULs off the end, as UpperTrim takes them.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A tag upper-cased at `out` (room for tag.size()), as UpperTrim does it:
// only a lower-case letter or a byte above ASCII can change.
void WriteUpper(char* out, std::string_view tag) {
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const auto u = static_cast<unsigned char>(tag[i]);
        out[i] = (u >= 'a' && u <= 'z') || u >= 0x80 ? static_cast<char>(std::toupper(u)) : tag[i];
    }
}

// Compares address and length, not the characters. Equal text at two addresses counts as
// different, which costs no more than another set of forms.
bool SameView(std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); }

// Copying through memcpy allows a read from an address that is not aligned for Word.
template <class Word>
Word Load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Texts of one length compared a word at a time, the words at each end
// overlapping: the tags are a few bytes long, where a call to memcmp costs
// more than the comparing.
bool SameBytes(const char* a, const char* b, std::size_t n) {
    // With 11 bytes the two words cover bytes 0 to 7 and 3 to 10; with 6 bytes they cover 0 to 3
    // and 2 to 5. Below 4 bytes a word would read past the text, so the bytes go one by one, and
    // two empty texts are equal.
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8)
        return Load<std::uint64_t>(a) == Load<std::uint64_t>(b) &&
               Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
    if (n >= 4)
        return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
               Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// The first character lands in the lowest byte: "AB" gives size 2 and head 0x4241. Tags longer
// than eight bytes can share both size and head, so an equal head must still be followed by a
// comparison of the full text.
PaperSpaceTarget::TagHead PaperSpaceTarget::HeadOf(std::string_view upper) {
    TagHead h;
    h.size = upper.size();
    const std::size_t n = std::min<std::size_t>(upper.size(), 8);
    for (std::size_t i = 0; i < n; ++i) h.head |= std::uint64_t{static_cast<unsigned char>(upper[i])} << (8 * i);
    return h;
}

namespace {

// The alignment codes that SetAlignment writes for what Alignment reads
// from the codes 72 and 74: an unknown pair reads as left.
std::pair<int, int> AlignmentCodes(long long h, long long v) {
    // With v at 0, h may run from 0 to 5; with v from 1 to 3, only from 0 to 2. So (4, 0) is kept,
    // but (4, 1) becomes (0, 0).
    if ((v == 0 && h >= 0 && h <= 5) || (v >= 1 && v <= 3 && h >= 0 && h <= 2)) return {int(h), int(v)};
    return {0, 0};
}

}  // namespace

void PaperSpaceTarget::Line(double x1, double y1, double x2, double y2, int colour, std::string_view) {
    if (auto own = ColourLayer(colour)) {
        Batch().AddLine(At(x1, y1), At(x2, y2), *own, cad::kColorByLayer);
        return;
    }
    const std::string layer = std::to_string(colour);
    // The line is added before its layer is settled, since OnColourLayer needs an entity to put on
    // the layer it finds or makes.
    cad::Line line = doc_.PaperSpace().AddLine(At(x1, y1), At(x2, y2));
    OnColourLayer(line, layer);
    line.SetColor(cad::kColorByLayer);
}

void PaperSpaceTarget::Text(double x, double y, int colour, double height, double rotationDegrees,
                            std::string_view style, std::string_view text) {
    if (auto own = ColourLayer(colour)) {
        cad::EntityBatch::TextLook look;
        look.height = height > 0 ? height : 1.0;
        // The way through radians and back is not an exact identity in floating point, so
        // shortening it to the plain degrees could change the last bits of the rotation.
        const double stored = rotationDegrees * common::kPi / 180 * cad::kDegPerRad;
        // An infinite or NaN angle leaves the look's default rotation, and the text is still laid.
        if (std::isfinite(stored)) look.rotation = stored;
        look.layer = *own;
        look.style = Batch().Style(style);
        Batch().AddText(text, At(x, y), look);
        return;
    }
    const std::string layer = std::to_string(colour);
    // The text starts with a height above zero; if SetHeight refuses the real one further down,
    // this height of 1.0 remains.
    cad::Text t = doc_.PaperSpace().AddText(text, At(x, y), height > 0 ? height : 1.0);
    Try([&] { t.SetRotation(rotationDegrees * common::kPi / 180); });
    Try([&] { OnColourLayer(t, layer); });
    Try([&] { t.SetColor(cad::kColorByLayer); });
    Try([&] { t.SetHeight(height); });
    // A style the drawing does not hold (the empty one included) leaves the
    // text in the current style.
    Try([&] { t.SetStyleName(style); });
}

// The layer comes by name, not by colour number, so the colour caches are bypassed and the batch
// is asked for each solid.
void PaperSpaceTarget::Solid(const std::array<SheetPoint, 4>& c, std::string_view layer) {
    const std::array<cad::Point3, 4> corners{At(c[0].x, c[0].y), At(c[1].x, c[1].y), At(c[2].x, c[2].y),
                                             At(c[3].x, c[3].y)};
    if (auto own = ExistingLayer(layer)) {
        Batch().AddSolid(corners, *own, cad::kColorByLayer);
        return;
    }
    cad::Solid s = doc_.PaperSpace().AddSolid(corners[0], corners[1], corners[2], corners[3]);
    OnColourLayer(s, layer);
    s.SetColor(cad::kColorByLayer);
}

PlotBlock PaperSpaceTarget::InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                                        double rotationRadians) {
    // Cleared first, so that if the insertion or FindForms throws, IsLast is false for any block
    // and the half-replaced attribute data is not used.
    lastHandle_ = 0;
    cad::BlockReference ref =
        Batch().InsertBlock(At(x, y), name, xScale, yScale, 1.0, rotationRadians, &lastAttributes_);
    // Reads the attribute looks that the insertion has just filled in, so it cannot move ahead of
    // it. The handle is set only after the forms fit those looks.
    FindForms(name);
    fillAt_ = 0;
    lastHandle_ = ref.Handle();
    lastRecord_ = ref.record();
    return PlotBlock{lastHandle_};
}

// Finds the cached forms for the attributes just read, or builds them. The match goes by the
// sequence of tag, layer and style views; the block name only picks the slot where the search
// starts. Blocks without attributes share one empty set.
void PaperSpaceTarget::FindForms(std::string_view name) {
    const std::vector<cad::EntityBatch::AttributeLook>& atts = lastAttributes_;
    const auto same = [&](const BlockForms& b) {
        if (b.forms.size() != atts.size()) return false;
        for (std::size_t k = 0; k < atts.size(); ++k)
            if (!SameView(b.forms[k].tagKey, atts[k].tag) || !SameView(b.forms[k].layerKey, atts[k].layer) ||
                !SameView(b.forms[k].styleKey, atts[k].style))
                return false;
        return true;
    };
    // The forms the name had last time, as a rule the ones it has now.
    std::size_t& hint = formsByName_[(name.size() * 31 + static_cast<unsigned char>(name.empty() ? 0 : name.back())) %
                                     formsByName_.size()];
    // The slot is the name's length times 31 plus its last byte, modulo 16: "MH1" gives 93 + 49 =
    // 142, slot 14, and so does "XY1". Names can collide and slots start at 0, so the hint is
    // checked before use.
    if (hint < forms_.size() && same(forms_[hint])) {
        lastForms_ = hint;
        return;
    }
    for (std::size_t i = 0; i < forms_.size(); ++i)
        if (same(forms_[i])) {
            lastForms_ = hint = i;
            return;
        }
    BlockForms b;
    const std::size_t n = atts.size();
    b.forms.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        AttributeForm& f = b.forms[k];
        f.tagKey = atts[k].tag;
        f.layerKey = atts[k].layer;
        f.styleKey = atts[k].style;
        const std::string_view trimmed = Trimmed(f.tagKey);
        f.tag.resize(trimmed.size());
        WriteUpper(f.tag.data(), trimmed);
        b.heads.push_back(HeadOf(f.tag));
    }
    b.sameTag.resize(n);
    // Lists, for each attribute, the indexes that share its tag, itself included, so no list is
    // empty. Tags A, B, A give {0, 2}, {1} and {0, 2}.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            if (b.heads[j] == b.heads[k] && b.forms[j].tag == b.forms[k].tag)
                b.sameTag[k].push_back(static_cast<std::uint32_t>(j));
    // Growing the vector may move its elements, so the current forms are remembered by index; a
    // reference into forms_ must not be held across an insertion.
    forms_.push_back(std::move(b));
    lastForms_ = hint = forms_.size() - 1;
}

void PaperSpaceTarget::SetBlockColour(PlotBlock block, int colour) {
    // The reference just inserted is built again with the colour, rather
    // than its packed record turned into tags.
    if (IsLast(block) && batch_ && batch_->SetLastInsertColour(lastRecord_, colour)) return;
    // A reference of this plot is at hand; looking one up by handle would
    // index every entity the plot added.
    cad::Entity e = IsLast(block) ? doc_.ObjectOf(lastRecord_) : doc_.HandleToObject(block.id);
    if (e) e.SetColor(colour);
}

// Undoes the x shift of At, so the span is in sheet coordinates: with the insertion point at x
// 100, a box from 103 to 108 gives 3 and 8. Without an object or a box there is no span.
std::optional<std::array<double, 2>> PaperSpaceTarget::BlockSpanX(PlotBlock block) {
    cad::Entity e = IsLast(block) ? doc_.ObjectOf(lastRecord_) : doc_.HandleToObject(block.id);
    if (!e) return std::nullopt;
    const std::optional<cad::Box3> box = e.BoundingBox();
    if (!box) return std::nullopt;
    return std::array<double, 2>{box->min.x - view_.InsertPoint[0], box->max.x - view_.InsertPoint[0]};
}

// Guesses that tags arrive in the order of earlier insertions. With steps A, B, C, D and B due,
// passing D matches on the third comparison and moves the position past D.
std::size_t PaperSpaceTarget::FindTag(BlockForms& b, std::string_view tag) {
    // The step due, or one a little further on: the plot leaves out the
    // tags it has no value for.
    constexpr std::size_t kSkips = 8;
    const std::size_t end = std::min(b.fills.size(), fillAt_ + kSkips);
    for (std::size_t i = fillAt_; i < end; ++i) {
        const Fill& f = b.fills[i];
        // The tag is compared exactly as passed, so "a" and "A" are separate steps even though
        // both name the same attribute.
        if (f.passed.size() == tag.size() && SameBytes(f.passed.data(), tag.data(), tag.size())) {
            fillAt_ = i + 1;
            return f.found;
        }
    }
    const std::size_t found = SearchTag(b, tag);
    // A step not met before joins the others where it was met; the list
    // stays short whatever the plot passes.
    constexpr std::size_t kMostFills = 64;
    // With steps A, C and C due, a new tag B goes in before C and the position moves on, so C is
    // still next. A tag that names no attribute is kept too, which spares the next search. Once
    // the list is full, the searched result is still returned.
    if (b.fills.size() < kMostFills) {
        b.fills.insert(b.fills.begin() + static_cast<std::ptrdiff_t>(fillAt_),
                       Fill{std::string(tag), static_cast<std::uint32_t>(found)});
        ++fillAt_;
    }
    return found;
}

std::size_t PaperSpaceTarget::SearchTag(const BlockForms& b, std::string_view tag) {
    const std::string_view trimmed = Trimmed(tag);
    char room[64];
    // Declared outside the branch because `upper` and `want` point into it until the search ends.
    // Tags of up to 64 bytes stay in the stack buffer.
    std::string longTag;
    char* upper = room;
    if (trimmed.size() > sizeof room) {
        longTag.resize(trimmed.size());
        upper = longTag.data();
    }
    WriteUpper(upper, trimmed);
    const std::string_view want(upper, trimmed.size());
    const TagHead head = HeadOf(want);
    const std::size_t n = b.forms.size();
    // The first attribute with the tag wins; ExplodeFast reaches any others through sameTag.
    for (std::size_t k = 0; k < n; ++k)
        if (b.heads[k] == head && b.forms[k].tag == want) return k;
    return n;
}

const cad::EntityBatch::TextLook* PaperSpaceTarget::LookOf(AttributeForm& f,
                                                           const cad::EntityBatch::AttributeLook& a) {
    // Height and rotation are compared as bits, so only an exact repeat reuses the look; 0.0 and
    // -0.0 count as different.
    const AttributeForm::Made made{std::bit_cast<std::uint64_t>(a.height), std::bit_cast<std::uint64_t>(a.rotation),
                                   a.colour, a.horizontal, a.vertical};
    cad::EntityBatch::TextLook& look = f.look;
    // The insertion point is not part of `made` and differs between references, so it is tested
    // for being finite each time. An empty `f.made` compares unequal and sends the first text on
    // to the full build.
    if (made == f.made && Finite(a.insertion)) {
        // As the reference before: its height, colour and layer passed.
        if (!f.style) look.style = f.style = Batch().Style(a.style);
        if (look.horizontal != 0 || look.vertical != 0) look.alignmentPoint = a.insertion;
        return &look;
    }
    // What the setters would refuse goes the long way, as a whole.
    if (!Finite(a.insertion) || !(a.height > 0) || a.colour < 0 || a.colour > 256) return nullptr;
    // A layer or style the drawing lacks is asked again next time: the
    // plot may add it meanwhile.
    if (!f.layer) {
        try {
            f.layer = Batch().Layer(a.layer);
        } catch (const cad::LayerNotFound&) {
            return nullptr;
        }
    }
    if (!f.style) f.style = Batch().Style(a.style);
    if (made != f.made) {
        look.height = a.height;
        look.rotation = a.rotation / cad::kDegPerRad * cad::kDegPerRad;
        look.layer = *f.layer;   // found once, before any look was made
        look.colour = a.colour;
        const auto [h, v] = AlignmentCodes(a.horizontal, a.vertical);
        look.horizontal = h;
        look.vertical = v;
        // Recorded after the fields it vouches for are set, as the short path above trusts them
        // without looking.
        f.made = made;
    }
    look.style = f.style;   // a style the drawing lacked may be there now
    // A look is reused from text to text, so the point left by an aligned text has to be cleared
    // when the new one is plain left.
    if (look.horizontal != 0 || look.vertical != 0)
        look.alignmentPoint = a.insertion;
    else
        look.alignmentPoint.reset();
    return &look;
}

// True means the fill is finished, including the case of nothing to fill. False must mean that no
// text was laid, because FillAttribute then runs the long way over the same attributes and would
// draw a text twice.
bool PaperSpaceTarget::ExplodeFast(PlotBlock block, std::string_view tag, std::string_view text) {
    if (!IsLast(block) || lastRecord_->erased) return false;
    BlockForms& b = forms_[lastForms_];
    const std::size_t n = b.forms.size();
    const std::size_t found = FindTag(b, tag);
    if (found == n) return true;   // no attribute has the tag
    const std::vector<std::uint32_t>& over = b.sameTag[found];
    if (over.size() == 1) {
        // One attribute with the tag, as a rule: laid straight away.
        const cad::EntityBatch::AttributeLook& a = lastAttributes_[over[0]];
        const cad::EntityBatch::TextLook* look = LookOf(b.forms[over[0]], a);
        if (!look) return false;
        try {
            Batch().AddText(text, a.insertion, *look);
        } catch (const cad::InvalidInput&) {
            // Refused before anything was made (a text with a line break):
            // the long way says why.
            return false;
        }
        return true;
    }
    std::vector<Laid>& laid = laid_;
    laid.clear();
    // The looks for the attributes sharing the tag are gathered before the first text is laid, so
    // a refusal at the second one cannot leave the first already drawn.
    for (const std::uint32_t k : over) {
        const cad::EntityBatch::TextLook* look = LookOf(b.forms[k], lastAttributes_[k]);
        if (!look) return false;
        laid.push_back({lastAttributes_[k].insertion, *look});
    }
    // Tested before the loop for the same reason: AddText refuses such a text, and here that has
    // to be known while nothing is drawn.
    if (common::HasLineBreak(text)) return false;
    for (const Laid& l : laid) Batch().AddText(text, l.at, l.look);
    return true;
}

// Without `explode` the attribute itself must change, which only the long way does.
void PaperSpaceTarget::FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) {
    if (explode && ExplodeFast(block, tag, text)) return;
    FillTheLongWay(block, tag, text, explode);
}

void PaperSpaceTarget::FillTheLongWay(PlotBlock block, std::string_view tag, std::string_view text, bool explode) {
    cad::Entity e = IsLast(block) ? doc_.ObjectOf(lastRecord_) : doc_.HandleToObject(block.id);
    // A stored record that has been erased gets a second chance by handle; only when that finds
    // nothing does the call throw.
    if (!e || e.Erased()) e = doc_.HandleToObject(block.id);
    if (!e) throw cad::InvalidInput("no block reference");
    cad::BlockReference ref(e);
    const std::string want = UpperTrim(tag);
    // Goes through the attributes without stopping at the first match, so several with one tag are
    // each filled. If none matches, nothing changes and nothing is thrown.
    for (cad::Attribute& a : ref.GetAttributes()) {
        if (UpperTrim(a.TagString()) != want) continue;
        const cad::Point3 p = a.InsertionPoint();
        if (!explode) {
            a.SetTextString(text);
            continue;
        }
        // The exploded text takes its look from the attribute, which keeps its own text. The 1.0
        // is a starting height until SetHeight. Only the style step is guarded; a CadError from
        // another setter reaches the caller.
        cad::Text t = doc_.PaperSpace().AddText(text, p, 1.0);
        t.SetRotation(a.Rotation());
        t.SetLayer(a.Layer());
        t.SetColor(a.Color());
        t.SetHeight(a.Height());
        Try([&] { t.SetStyleName(a.StyleName()); });
        t.SetAlignment(a.Alignment());
        // Follows the same rule as LookOf: only a text that is not plain left is given an
        // alignment point.
        if (a.Alignment() != cad::TextAlignment::Left) t.SetTextAlignmentPoint(p);
    }
}

void PaperSpaceTarget::PaperText(double x, double y, std::string_view text, double height, double rotationRadians,
                                 int colour, std::string_view layer) {
    std::optional<std::string_view> own;
    if (!layer.empty()) own = ExistingLayer(layer);
    const double stored = rotationRadians * cad::kDegPerRad;
    // An empty layer or kKeepColour leaves that property at the entity's default and does not bar
    // the batch. A layer still to be made, a rotation that is not finite or a colour outside 0 to
    // 256 does.
    if ((layer.empty() || own) && std::isfinite(stored) && (colour == kKeepColour || (colour >= 0 && colour <= 256))) {
        cad::EntityBatch::TextLook look;
        look.height = height;
        if (rotationRadians != 0) look.rotation = stored;
        if (own) look.layer = *own;
        if (colour != kKeepColour) look.colour = colour;
        Batch().AddText(text, At(x, y), look);
        return;
    }
    // These setters are not wrapped in Try, unlike those in Text, so a refused value reaches the
    // caller.
    cad::Text t = doc_.PaperSpace().AddText(text, At(x, y), height);
    if (rotationRadians != 0) t.SetRotation(rotationRadians);
    if (!layer.empty()) OnColourLayer(t, layer);
    if (colour != kKeepColour) t.SetColor(colour);
}

void PaperSpaceTarget::SetLayerColour(std::string_view layer, int colour) {
    // The plot colours one layer again and again (every inflow label): once
    // it has the colour, nothing but this target changes it.
    if (colouredLayer_ && colouredLayer_->first == layer && colouredLayer_->second == colour) return;
    cad::LayerEntry entry = doc_.Layers().Add(layer);
    // Any other number still makes sure the layer is there but leaves its colour alone, and the
    // pair is remembered just the same.
    if (colour >= 1 && colour <= 255) entry.SetColor(colour);
    // Holds only the latest pair, so switching between two layers goes to the drawing each time.
    // It is set last, so a failed step is repeated on the next call.
    colouredLayer_.emplace(std::string(layer), colour);
}

void PaperSpaceTarget::AddPlanLayer(std::string_view layer) {
    if (planLayer_ && *planLayer_ == layer) return;
    doc_.Layers().Add(layer);
    planLayer_.emplace(layer);
}

void PaperSpaceTarget::PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                                std::string_view layer) {
    // Has to come first: the batch looks the layer up by name and throws LayerNotFound for one the
    // drawing lacks. Unlike OnColourLayer, it takes no colour from the name.
    AddPlanLayer(layer);
    const double stored = rotationRadians * cad::kDegPerRad;
    if (std::isfinite(stored)) {
        cad::EntityBatch::TextLook look;
        look.height = height;
        look.rotation = stored;
        look.layer = PlanBatch().Layer(layer);
        // Plan points are used as given, with their z and without the view's insertion point,
        // which applies to paper space only.
        PlanBatch().AddText(text, {at.x, at.y, at.z}, look);
        return;
    }
    cad::Text t = doc_.ModelSpace().AddText(text, {at.x, at.y, at.z}, height);
    t.SetLayer(layer);
    t.SetRotation(rotationRadians);
}

void PaperSpaceTarget::PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) {
    AddPlanLayer(layer);
    PlanBatch().AddLine({from.x, from.y, from.z}, {to.x, to.y, to.z}, PlanBatch().Layer(layer), cad::kColorByLayer);
}

// Gives nullopt for an unknown handle and for an entity that is not a LINE. The ends come back
// unshifted, in the same coordinates that PlanLine takes.
std::optional<std::array<PlanPoint, 2>> PaperSpaceTarget::PlanLineEnds(std::uint64_t handle) {
    cad::Entity e = doc_.HandleToObject(handle);
    if (!e || e.Type() != "LINE") return std::nullopt;
    cad::Line l(e);
    const cad::Point3 s = l.StartPoint(), t = l.EndPoint();
    return std::array<PlanPoint, 2>{PlanPoint{s.x, s.y, s.z}, PlanPoint{t.x, t.y, t.z}};
}

}  // namespace talvo::profile::plotter
