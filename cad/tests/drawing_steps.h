#pragma once
// A small drawing changed at random through every public way the host
// offers, a named step at a time: the setters of every entity kind, of
// attributes and vertices, the entity batches, erasures and additions and
// their roll-back, blocks, layers and text styles, dictionaries, XData and
// its applications, the active space. The tests of the look-ups kept
// beside a drawing run these steps from fixed seeds and, after each,
// compare every look-up with one read fresh from the records.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cad/cad.h"
#include "cad/dxf/dxf_io.h"
#include "cad/record_fields.h"

namespace talvo::cad::test {

class RandomDrawing {
public:
    // Entities beyond which the steps that add turn into others.
    static constexpr std::size_t kMostEntities = 420;

    // `filler`: lines drawn first by one batch (a drawing of several
    // thousand entities, which a picture builds in runs), seldom picked
    // by the steps.
    explicit RandomDrawing(unsigned seed, int filler = 0)
        : owned_(std::make_unique<CadDoc>(MakeNewDrawing(DxfVersion::R2013), std::filesystem::path(), "random.dxf")),
          doc_(owned_.get()),
          rng_(seed) {
        Furnish(filler);
    }
    // Steps on a drawing of someone else's, with its own layers, styles and blocks.
    RandomDrawing(CadDoc& doc, unsigned seed) : doc_(&doc), rng_(seed) {
        for (const LayerEntry& l : doc.Layers().All()) layers_.push_back(l.Name());
        for (const TextStyleEntry& s : doc.TextStyles().All()) styles_.push_back(s.Name());
        for (const BlockDef& b : doc.Blocks().All())
            if (!b.IsLayout() && b.Name().rfind('*', 0) != 0) blocks_.push_back(b.Name());
        if (layers_.empty()) layers_.push_back(doc.Layers().Add("0").Name());
        if (styles_.empty()) styles_.push_back(doc.TextStyles().Add("Standard").Name());
        if (blocks_.empty()) DefineBlock(2);
    }

    CadDoc& doc() { return *doc_; }
    std::mt19937& rng() { return rng_; }

    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return Real(0, 1) < p; }
    template <class T>
    const T& OneOf(const std::vector<T>& v) { return v[std::size_t(Int(0, int(v.size()) - 1))]; }

    // Somewhere in the town, now and then off the ground.
    Point3 Somewhere() { return {Real(0, 200), Real(0, 150), Chance(0.1) ? Real(-5, 5) : 0.0}; }
    Point3 Near(const Point3& p, double r) { return {p.x + Real(-r, r), p.y + Real(-r, r), p.z}; }
    bool Full() const { return doc_->drawing().entities.size() >= fillerEnd_ + kMostEntities; }

    // A moment inside a step where a reader may look at the drawing (a
    // window refreshing, a command asking): `watch` (when set) looks, and
    // the first fault it finds is kept for the step's end.
    std::function<std::string()> watch;
    std::string watched;
    void Look() {
        if (watch && watched.empty()) watched = watch();
    }

    // Model space mostly, paper space now and then.
    Space AnySpace() { return Chance(0.2) ? doc_->PaperSpace() : doc_->ModelSpace(); }
    const std::string& AnyLayer() { return OneOf(layers_); }
    const std::string& AnyStyle() { return OneOf(styles_); }
    // A block that references may show (none of the layouts).
    const std::string& AnyBlock() { return OneOf(blocks_); }
    std::vector<std::string>& blocks() { return blocks_; }
    std::vector<std::string>& layers() { return layers_; }
    std::vector<std::string>& styles() { return styles_; }
    // Blocks that a block may show without showing itself: those defined before it.
    std::vector<std::string> BlocksBefore(std::string_view name) const {
        std::vector<std::string> out;
        for (const std::string& b : blocks_) {
            if (SameName(b, name)) break;
            out.push_back(b);
        }
        return out;
    }

    // A live top-level entity of one of the types (any type when empty),
    // in model space (0), paper space (1) or either (-1); an empty view for none.
    Entity AnyLive(std::initializer_list<std::string_view> types = {}, int space = -1) {
        std::vector<const Record*> found;
        const auto& ents = doc_->drawing().entities;
        for (std::size_t i = Chance(0.1) ? 0 : fillerEnd_; i < ents.size(); ++i) {
            const auto& e = ents[i];
            if (e->erased || (space >= 0 && InPaperSpace(*e) != (space == 1))) continue;
            if (types.size() == 0 || std::find(types.begin(), types.end(), e->Type()) != types.end())
                found.push_back(e.get());
        }
        if (found.empty()) return {};
        return doc_->ObjectOf(found[std::size_t(Int(0, int(found.size()) - 1))]);
    }
    // A live reference with attributes, and one of them.
    std::optional<std::pair<BlockReference, Attribute>> AnyAttribute() {
        std::vector<const Record*> found;
        for (const auto& e : doc_->drawing().entities)
            if (!e->erased && e->Type() == "INSERT" && BlockReference(doc_->ObjectOf(e.get())).HasAttributes())
                found.push_back(e.get());
        if (found.empty()) return std::nullopt;
        BlockReference r(doc_->ObjectOf(found[std::size_t(Int(0, int(found.size()) - 1))]));
        const std::vector<Attribute> atts = r.GetAttributes();
        return std::pair{r, OneOf(atts)};
    }
    // A live entity of a block definition of one of the types, with its block.
    std::optional<std::pair<BlockDef, Entity>> AnyBlockEntity(std::initializer_list<std::string_view> types = {}) {
        std::vector<std::pair<BlockDef, const Record*>> found;
        for (const std::string& name : blocks_) {
            const std::optional<BlockDef> b = doc_->Blocks().Find(name);
            if (!b) continue;
            for (const auto& e : b->block()->entities)
                if (!e->erased &&
                    (types.size() == 0 || std::find(types.begin(), types.end(), e->Type()) != types.end()))
                    found.emplace_back(*b, e.get());
        }
        if (found.empty()) return std::nullopt;
        const auto& [b, r] = found[std::size_t(Int(0, int(found.size()) - 1))];
        return std::pair{b, doc_->ObjectOf(r)};
    }

    // Fills a block definition with a few entities of its own: lines,
    // circles, a text, attribute definitions (shown, hidden, constant,
    // turned, aligned, in a style) and references to blocks defined before.
    void FillBlock(BlockDef def, int count) {
        const std::vector<std::string> before = BlocksBefore(def.Name());
        for (int i = 0; i < count; ++i) {
            const Point3 p{Real(-6, 6), Real(-4, 4), 0};
            switch (Int(0, 5)) {
            case 0: def.AddLine(p, Near(p, 5)); break;
            case 1: def.AddCircle(p, Real(0.2, 2)); break;
            case 2: def.AddText("in " + def.Name(), p, Real(0.3, 1.5)).SetStyleName(AnyStyle()); break;
            case 3: AddAttributeDefinition(def, p); break;
            default:
                if (!before.empty()) def.InsertBlock(p, OneOf(before), Real(0.5, 2), Real(0.5, 2), 1, Real(0, 6));
                else def.AddCircle(p, 1);
            }
        }
    }
    AttributeDefinition AddAttributeDefinition(BlockDef def, const Point3& at) {
        static const int modes[] = {kAttributeNormal, kAttributeNormal, kAttributeInvisible, kAttributeConstant,
                                    kAttributePreset};
        const std::string tag = "T" + std::to_string(Int(1, 99));
        AttributeDefinition a =
            def.AddAttribute(Real(0.3, 1.2), modes[Int(0, 4)], "prompt", at, tag, Chance(0.2) ? "" : "value " + tag);
        if (Chance(0.3)) a.SetRotation(Real(0, 6.3));
        if (Chance(0.3)) {
            a.SetAlignment(TextAlignment(Int(1, 14)));
            a.SetTextAlignmentPoint(Near(at, 2));
        }
        if (Chance(0.3)) a.SetStyleName(AnyStyle());
        return a;
    }
    // A new block with a name of its own, filled.
    BlockDef DefineBlock(int count) {
        const std::string name = "B" + std::to_string(++blockCount_);
        BlockDef def = doc_->Blocks().Add({Real(-2, 2), Real(-2, 2), 0}, name);
        blocks_.push_back(name);
        FillBlock(def, count);
        return def;
    }

    BlockReference Insert(Space space, const std::string& block) {
        BlockReference r = space.InsertBlock(Somewhere(), block, Scale(), Scale(), 1, Chance(0.5) ? Real(0, 6.3) : 0);
        if (Chance(0.3)) r.SetLayer(AnyLayer());
        return r;
    }
    double Scale() { return Chance(0.6) ? 1.0 : (Chance(0.15) ? -1.0 : 1.0) * Real(0.3, 3); }

    // The text of an attribute: short, long, empty, now and then with a
    // control code that widens it.
    std::string AnyText() {
        static const char* texts[] = {"", "a", "MH12", "a name far wider than the block it sits in", "%%c200",
                                      "12.50", "C=0.45", "x%%d"};
        return texts[Int(0, int(std::size(texts)) - 1)];
    }

private:
    // Layers (one off, one frozen), text styles of their own widths and
    // heights, nested blocks with attributes, then some of every kind of
    // entity in both spaces and two viewports.
    void Furnish(int filler) {
        CadDoc& d = *doc_;
        if (filler > 0) {
            EntityBatch batch(d.ModelSpace());
            for (int i = 0; i < filler; ++i) {
                const Point3 p{double(i % 80) * 2.5, double(i / 80) * 2.5, 0};
                batch.AddLine(p, {p.x + 1, p.y + 2, 0}, "", i % 9 == 0 ? 3 : 256);
            }
            fillerEnd_ = d.drawing().entities.size();
        }
        for (const char* l : {"0", "SEWER", "area", "Density", "OFF", "FROZEN"}) {
            d.Layers().Add(l);
            layers_.push_back(l);
        }
        d.Layers().Item("OFF").SetLayerOn(false);
        d.Layers().Item("FROZEN").SetFrozen(true);
        styles_ = {"Standard"};
        for (auto [name, width, height] : {std::tuple{"Slim", 0.7, 0.0}, {"Wide", 1.8, 0.0}, {"Fixed", 1.0, 2.5}}) {
            TextStyleEntry s = d.TextStyles().Add(name);
            s.SetWidth(width);
            s.SetHeight(height);
            styles_.push_back(name);
        }
        for (int b = 0; b < 4; ++b) DefineBlock(Int(2, 6));
        DefineBlock(0);   // an empty one
        for (int i = 0; i < 60; ++i) AddAny(i % 5 == 4 ? d.PaperSpace() : d.ModelSpace());
        Space paper = d.PaperSpace();
        paper.AddPViewport({100, 80, 0}, 80, 60, {100, 75, 0});
        Viewport turned = paper.AddPViewport({250, 80, 0}, 60, 60, {50, 50, 0});
        turned.SetCustomScale(1.5);
    }

public:
    // One entity of any kind in the space.
    Entity AddAny(Space space) {
        const Point3 p = Somewhere();
        switch (Int(0, 8)) {
        case 0: return space.AddLine(p, Near(p, 20));
        case 1: return space.AddCircle(p, Real(0.5, 8));
        case 2: {
            Text t = space.AddText(AnyText().empty() ? "t" : AnyText(), p, Real(0.5, 4));
            if (Chance(0.4)) t.SetStyleName(AnyStyle());
            if (Chance(0.3)) t.SetRotation(Real(0, 6.3));
            if (Chance(0.3)) {
                t.SetAlignment(TextAlignment(Int(1, 14)));
                t.SetTextAlignmentPoint(Near(p, 3));
            }
            return t;
        }
        case 3: return space.AddPoint(p);
        case 4: return space.AddSolid(p, Near(p, 4), Near(p, 4), Near(p, 4));
        case 5: {
            std::vector<Point3> pts;
            for (int k = Int(2, 6); k > 0; --k) pts.push_back(Near(p, 15));
            if (Chance(0.2)) return space.Add3DPoly(pts);
            Polyline pl = space.AddPolyline(pts);
            if (Chance(0.3)) pl.SetBulge(0, Real(-1, 1));
            if (Chance(0.2)) pl.SetWidth(0, Real(0, 1), Real(0, 1));
            return pl;
        }
        case 6: {
            std::vector<double> xy;
            for (int k = Int(2, 6); k > 0; --k) {
                const Point3 q = Near(p, 15);
                xy.push_back(q.x);
                xy.push_back(q.y);
            }
            LWPolyline pl = space.AddLightWeightPolyline(xy);
            if (Chance(0.3)) pl.SetBulge(0, Real(-1, 1));
            if (Chance(0.3)) pl.SetClosed(true);
            return pl;
        }
        default: return Insert(space, AnyBlock());
        }
    }

private:
    std::unique_ptr<CadDoc> owned_;
    CadDoc* doc_;
    std::mt19937 rng_;
    std::vector<std::string> layers_, styles_, blocks_;
    int blockCount_ = 0;
    std::size_t fillerEnd_ = 0;
};

// One named random action. `act` returns false when it found nothing to do
// (another step is drawn then).
struct DrawingStep {
    const char* name;
    int weight;
    std::function<bool(RandomDrawing&)> act;
};

namespace steps {

inline bool Add(RandomDrawing& r) {
    if (r.Full()) return false;
    r.AddAny(r.AnySpace());
    return true;
}

inline bool EditLine(RandomDrawing& r) {
    const Entity found = r.AnyLive({"LINE"});
    if (!found) return false;
    Line l(found);
    if (r.Chance(0.5)) l.SetStartPoint(r.Near(l.StartPoint(), 10));
    else l.SetEndPoint(r.Chance(0.1) ? l.EndPoint() : r.Near(l.EndPoint(), 10));
    return true;
}

inline bool EditCircle(RandomDrawing& r) {
    const Entity found = r.AnyLive({"CIRCLE"});
    if (!found) return false;
    Circle c(found);
    if (r.Chance(0.5)) c.SetCenter(r.Near(c.Center(), 10));
    else c.SetRadius(r.Real(0.1, 12));
    return true;
}

// One of the setters the texts, attributes and attribute definitions share.
inline void EditTextBase(RandomDrawing& r, TextBase& t) {
    switch (r.Int(0, 7)) {
    case 0: t.SetTextString(r.AnyText()); break;
    case 1: t.SetHeight(r.Real(0.2, 5)); break;
    case 2: t.SetRotation(r.Real(0, 6.3)); break;
    case 3: t.SetStyleName(r.AnyStyle()); break;
    case 4: t.SetScaleFactor(r.Real(0.3, 2.5)); break;
    case 5: t.SetInsertionPoint(r.Near(t.InsertionPoint(), 6)); break;
    case 6: t.SetAlignment(TextAlignment(r.Int(0, 14))); break;
    default: t.SetTextAlignmentPoint(r.Near(t.TextAlignmentPoint(), 6));
    }
}

inline bool EditText(RandomDrawing& r) {
    const Entity found = r.AnyLive({"TEXT"});
    if (!found) return false;
    Text t(found);
    EditTextBase(r, t);
    return true;
}

inline bool EditAttribute(RandomDrawing& r) {
    auto found = r.AnyAttribute();
    if (!found) return false;
    auto& [ref, att] = *found;
    if (r.Chance(0.5)) {
        // What the catchment commands do most: a new text.
        att.SetTextString(r.AnyText());
        return true;
    }
    if (r.Chance(0.15)) att.SetTagString("TAG" + std::to_string(r.Int(0, 9)));
    else EditTextBase(r, att);
    return true;
}

inline bool EraseAttribute(RandomDrawing& r) {
    auto found = r.AnyAttribute();
    if (!found) return false;
    found->second.Erase();
    return true;
}

inline bool PlaceReference(RandomDrawing& r) {
    const Entity found = r.AnyLive({"INSERT"});
    if (!found) return false;
    BlockReference b(found);
    switch (r.Int(0, 4)) {
    case 0: b.SetInsertionPoint(r.Near(b.InsertionPoint(), 15)); break;
    case 1: b.SetXScaleFactor(r.Scale()); break;
    case 2: b.SetYScaleFactor(r.Scale()); break;
    case 3: b.SetZScaleFactor(r.Scale()); break;
    default: b.SetRotation(r.Real(0, 6.3));
    }
    return true;
}

inline bool EditPolyline(RandomDrawing& r) {
    const Entity found = r.AnyLive({"POLYLINE"});
    if (!found) return false;
    Polyline p(found);
    if (p.VertexCount() == 0) return false;
    const std::size_t i = std::size_t(r.Int(0, int(p.VertexCount()) - 1));
    switch (r.Int(0, 4)) {
    case 0: p.SetCoordinate(i, r.Near(p.Coordinate(i), 10)); break;
    case 1: p.SetBulge(i, r.Chance(0.3) ? 0.0 : r.Real(-1.5, 1.5)); break;
    case 2: p.SetWidth(i, r.Real(0, 2), r.Real(0, 2)); break;
    case 3: p.SetWidths(0, p.VertexCount(), r.Real(0, 2), r.Real(0, 2)); break;
    default: p.SetClosed(!p.Closed());
    }
    return true;
}

inline bool EditLwPolyline(RandomDrawing& r) {
    const Entity found = r.AnyLive({"LWPOLYLINE"});
    if (!found) return false;
    LWPolyline p(found);
    std::vector<LwVertex> v = p.Vertices();
    switch (r.Int(0, 3)) {
    case 0:
        if (v.empty()) return false;
        p.SetBulge(std::size_t(r.Int(0, int(v.size()) - 1)), r.Real(-1.5, 1.5));
        break;
    case 1: p.SetClosed(!p.Closed()); break;
    default:
        // Moved, dropped or added vertices, now and then with widths.
        if (!v.empty() && r.Chance(0.5)) {
            LwVertex& one = v[std::size_t(r.Int(0, int(v.size()) - 1))];
            one.x += r.Real(-10, 10);
            one.y += r.Real(-10, 10);
        } else if (v.size() > 2 && r.Chance(0.5)) {
            v.pop_back();
        } else {
            v.push_back({r.Real(0, 200), r.Real(0, 150), r.Chance(0.2) ? 0.5 : 0.0, 0, 0});
        }
        p.SetVertices(v);
    }
    return true;
}

inline bool EditPointOrSolid(RandomDrawing& r) {
    Entity e = r.AnyLive({"POINT", "SOLID"});
    if (!e) return false;
    if (e.Type() == "POINT") {
        PointEntity p(e);
        p.SetCoordinates(r.Near(p.Coordinates(), 10));
    } else {
        Solid s(e);
        const int i = r.Int(0, 3);
        s.SetCoordinate(i, r.Near(s.Coordinate(i), 8));
    }
    return true;
}

inline bool EditViewport(RandomDrawing& r) {
    const Entity found = r.AnyLive({"VIEWPORT"}, 1);
    if (!found) return false;
    Viewport v(found);
    switch (r.Int(0, 5)) {
    case 0: v.SetCenter(r.Near(v.Center(), 20)); break;
    case 1: v.SetWidth(r.Real(10, 120)); break;
    case 2: v.SetHeight(r.Real(10, 90)); break;
    case 3: v.SetViewCenter(r.Somewhere()); break;
    case 4: v.SetCustomScale(r.Real(0.2, 3)); break;
    default: v.SetDisplayOn(!v.DisplayOn());
    }
    return true;
}

inline bool LayerOrColour(RandomDrawing& r) {
    Entity e = r.AnyLive();
    if (!e) return false;
    if (r.Chance(0.5)) {
        e.SetLayer(r.AnyLayer());
    } else {
        e.SetColor(r.Int(0, 256));
    }
    return true;
}

inline bool WriteXData(RandomDrawing& r) {
    Entity e = r.AnyLive();
    if (!e) return false;
    e.SetXData({1001, 1000, 1040}, {XValue("TALVOTEST"), XValue("step"), XValue(r.Real(0, 9))});
    return true;
}

inline bool Erase(RandomDrawing& r) {
    Entity e = r.AnyLive();
    if (!e) return false;
    e.Erase();
    return true;
}

// A selection's entities erased together.
inline bool EraseSelection(RandomDrawing& r) {
    const Point3 p = r.Somewhere();
    SelectionSet s = r.doc().SelectionSets().Add("erase step");
    s.Select(SelectMode::Window, p, r.Near(p, 15));
    s.Erase();
    s.Delete();
    return true;
}

// Many entities through one batch, as the commands that draw much do:
// lines, solids, texts in styles and alignments, references with their
// attribute texts and layers (one coloured after it was made), viewports
// in paper space; now and then the index asked in between, and some made
// entities edited once the batch is over.
inline bool Batch(RandomDrawing& r, Space space) {
    if (r.Full()) return false;
    std::vector<Entity> made;
    {
        EntityBatch batch(space);
        const std::string_view layer = batch.Layer(r.AnyLayer());
        const std::optional<std::string_view> style = batch.Style(r.AnyStyle());
        for (int k = r.Int(3, 25); k > 0; --k) {
            const Point3 p = r.Somewhere();
            switch (r.Int(0, 4)) {
            case 0: made.push_back(batch.AddLine(p, r.Near(p, 10), r.Chance(0.5) ? layer : "", r.Int(1, 256))); break;
            case 1:
                made.push_back(batch.AddSolid({p, r.Near(p, 3), r.Near(p, 3), r.Near(p, 3)}, layer, 256));
                break;
            case 2: {
                EntityBatch::TextLook look;
                look.height = r.Real(0.3, 3);
                if (r.Chance(0.5)) look.rotation = r.Real(0, 360);
                look.layer = r.Chance(0.5) ? layer : "";
                look.colour = r.Chance(0.5) ? 256 : r.Int(1, 255);
                if (r.Chance(0.5)) look.style = style;
                if (r.Chance(0.3)) {
                    look.horizontal = r.Int(0, 2);
                    look.vertical = r.Int(0, 3);
                    look.alignmentPoint = r.Near(p, 2);
                }
                const std::string text = r.AnyText();
                made.push_back(batch.AddText(text.empty() ? "b" : text, p, look));
                break;
            }
            case 3: {
                if (space.kind() == Space::Kind::Block) break;
                EntityBatch::InsertLook look;
                look.layer = r.Chance(0.5) ? layer : "";
                const std::string text = r.AnyText();
                look.text = [&](std::string_view) -> std::optional<std::string> {
                    if (text.empty()) return std::nullopt;
                    return text;
                };
                std::vector<EntityBatch::AttributeLook> atts;
                BlockReference b = batch.InsertBlock(p, r.AnyBlock(), r.Scale(), r.Scale(), 1, r.Real(0, 6.3),
                                                     &atts, r.Chance(0.7) ? &look : nullptr);
                if (r.Chance(0.2)) {
                    if (r.Chance(0.5)) r.Look();
                    batch.SetLastInsertColour(b.record(), r.Int(1, 255));
                }
                made.push_back(b);
                break;
            }
            default:
                if (space.kind() == Space::Kind::Paper && r.Chance(0.3)) {
                    EntityBatch::ViewportLook v;
                    v.center = p;
                    v.width = r.Real(10, 60);
                    v.height = r.Real(10, 60);
                    v.viewCenter = r.Somewhere();
                    if (r.Chance(0.5)) v.scale = r.Real(0.3, 2);
                    made.push_back(batch.AddViewport(v));
                } else if (space.kind() != Space::Kind::Block && r.Chance(0.3)) {
                    (void)r.doc().QueryIndex(Box3{p, r.Near(p, 30)}, space.kind() == Space::Kind::Paper);
                } else if (r.Chance(0.2)) {
                    r.Look();
                }
            }
        }
    }
    for (Entity& e : made)
        if (r.Chance(0.1)) {
            if (e.Type() == "LINE") Line(e).SetEndPoint(r.Somewhere());
            else if (e.Type() == "TEXT") Text(e).SetTextString("edited");
            else if (e.Type() == "INSERT") BlockReference(e).SetRotation(1);
            else e.SetLayer(r.AnyLayer());
        }
    return true;
}

inline bool DefineBlock(RandomDrawing& r) {
    r.DefineBlock(r.Int(0, 6));
    return true;
}

// An entity added to a block that references show.
inline bool AddToBlock(RandomDrawing& r) {
    const std::string name = r.AnyBlock();
    r.FillBlock(r.doc().Blocks().Item(name), 1);
    return true;
}

inline bool FillBlockByBatch(RandomDrawing& r) {
    return Batch(r, r.doc().Blocks().Item(r.AnyBlock()));
}

inline bool EditBlockEntity(RandomDrawing& r) {
    auto found = r.AnyBlockEntity({"LINE", "CIRCLE", "TEXT", "ATTDEF", "INSERT"});
    if (!found) return false;
    Entity e = found->second;
    const std::string_view type = e.Type();
    if (type == "LINE") Line(e).SetEndPoint(r.Near(Line(e).EndPoint(), 5));
    else if (type == "CIRCLE") Circle(e).SetRadius(r.Real(0.2, 4));
    else if (type == "INSERT") BlockReference(e).SetInsertionPoint(r.Near(BlockReference(e).InsertionPoint(), 4));
    else if (type == "TEXT") Text(e).SetTextString(r.AnyText().empty() ? "x" : r.AnyText());
    else {
        AttributeDefinition a(e);
        switch (r.Int(0, 3)) {
        case 0: a.SetMode(r.Int(0, 15)); break;
        case 1: a.SetTagString("TAG" + std::to_string(r.Int(0, 9))); break;
        case 2: a.SetPromptString("asked"); break;
        default: EditTextBase(r, a);
        }
    }
    return true;
}

inline bool EraseBlockEntity(RandomDrawing& r) {
    auto found = r.AnyBlockEntity();
    if (!found) return false;
    found->second.Erase();
    return true;
}

// A block no reference shows goes; one still shown is refused.
inline bool DeleteBlock(RandomDrawing& r) {
    if (r.blocks().size() < 3) return false;
    const std::string name = r.AnyBlock();
    try {
        r.doc().Blocks().Item(name).Delete();
    } catch (const InvalidInput&) {
        return true;
    }
    auto& blocks = r.blocks();
    blocks.erase(std::find(blocks.begin(), blocks.end(), name));
    return true;
}

// The name among those the steps pick from, once.
inline void Remember(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

inline bool AddLayer(RandomDrawing& r) {
    const std::string name = "L" + std::to_string(r.Int(0, 30));
    r.doc().Layers().Add(name);
    Remember(r.layers(), name);
    return true;
}

inline bool LayerOnOff(RandomDrawing& r) {
    LayerEntry l = r.doc().Layers().Item(r.AnyLayer());
    if (r.Chance(0.6)) l.SetLayerOn(!l.LayerOn());
    else l.SetColor(r.Int(1, 255) * (l.LayerOn() ? 1 : -1));
    return true;
}

inline bool CurrentLayer(RandomDrawing& r) {
    r.doc().SetActiveLayer(r.AnyLayer());
    return true;
}

inline bool AddStyle(RandomDrawing& r) {
    const std::string name = "S" + std::to_string(r.Int(0, 20));
    r.doc().TextStyles().Add(name);
    Remember(r.styles(), name);
    return true;
}

inline bool EditStyle(RandomDrawing& r) {
    TextStyleEntry s = r.doc().TextStyles().Item(r.AnyStyle());
    switch (r.Int(0, 2)) {
    case 0: s.SetWidth(r.Real(0.3, 2.5)); break;
    case 1: s.SetHeight(r.Chance(0.5) ? 0.0 : r.Real(0.5, 4)); break;
    default: s.SetFontFile(r.Chance(0.5) ? "romans.shx" : "txt");
    }
    return true;
}

inline bool SwitchSpace(RandomDrawing& r) {
    CadDoc& d = r.doc();
    d.SetActiveSpace(d.ActiveSpace() == ActiveSpaceKind::ModelSpace ? ActiveSpaceKind::PaperSpace
                                                                    : ActiveSpaceKind::ModelSpace);
    return true;
}

inline bool Zoom(RandomDrawing& r) {
    if (r.Chance(0.5)) r.doc().ZoomExtents();
    else r.doc().ZoomWindow(r.Somewhere(), r.Somewhere());
    return true;
}

// ---- The edits commands make of a layer, the header, XData, dictionaries
// and records put back as they were, through the host's calls for them.

// A layer frozen or thawed.
inline bool FreezeInPlace(RandomDrawing& r) {
    LayerEntry l = r.doc().Layers().Item(r.AnyLayer());
    l.SetFrozen(!l.Frozen());
    return true;
}

// The drawing's current text style set (as Start does).
inline bool HeaderStyleInPlace(RandomDrawing& r) {
    r.doc().SetActiveTextStyle(r.AnyStyle());
    return true;
}

// Data written through a group on entities, as the commands that stamp
// many lines do: made ready once, or written line by line; now and then
// only checked (its application registered), to be written later by a
// command that Esc stops first.
inline bool DataInPlace(RandomDrawing& r) {
    if (!r.AnyLive()) return false;
    const std::string app = r.Chance(0.7) ? "TALVOTEST" : "TALVOAPP" + std::to_string(r.Int(0, 40));
    XDataGroup group;
    if (r.Chance(0.2)) {
        group.Check(r.doc(), {{1001, 1070}, {XValue(app), XValue(std::int16_t(1))}});
        return true;
    }
    for (int k = r.Int(1, 4); k > 0; --k) {
        Entity e = r.AnyLive();
        const XDataList data{{1001, 1070}, {XValue(app), XValue(std::int16_t(k))}};
        if (r.Chance(0.5)) e.SetXData(group, data);
        else e.SetXData(XDataGroup(r.doc(), data));
    }
    return true;
}

// Settings kept in a dictionary of the drawing, as the commands keep
// theirs: an XRecord made or written anew, now and then one removed.
inline bool DictionaryInPlace(RandomDrawing& r) {
    if (r.doc().drawing().version == DxfVersion::R12) return false;   // no dictionaries
    Dictionary d = r.doc().Dictionaries().Add(r.Chance(0.5) ? "TALVO_STEPS" : "TALVO_MORE");
    const std::string key = "K" + std::to_string(r.Int(0, 5));
    if (r.Chance(0.2)) return d.Remove(key);
    XRecord x = d.AddXRecord(key);
    if (r.Chance(0.8)) x.SetXRecordData({1, 40}, {XValue("step"), XValue(r.Real(0, 9))});
    return true;
}

// Entities edited and put back from copies of their records, one drawn
// meanwhile erased, as a command's journal rolls back: the index made
// stale and the drawing told it changed.
inline bool RollBack(RandomDrawing& r) {
    if (!r.AnyLive({"LINE", "TEXT", "INSERT", "CIRCLE"})) return false;
    std::vector<std::pair<Entity, Record>> saved;
    for (int k = r.Int(1, 3); k > 0; --k) {
        Entity e = r.AnyLive({"LINE", "TEXT", "INSERT", "CIRCLE"});
        if (std::none_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == e; }))
            saved.emplace_back(e, *e.record());
        e.SetLayer(r.AnyLayer());
        if (e.Type() == "LINE") Line(e).SetEndPoint(r.Somewhere());
        if (e.Type() == "INSERT") BlockReference(e).SetInsertionPoint(r.Somewhere());
    }
    if (r.Chance(0.5)) {
        // Asked while the edits stand.
        const Point3 p = r.Somewhere();
        (void)r.doc().QueryIndex(Box3{p, r.Near(p, 40)}, false);
    }
    if (r.Chance(0.5)) r.Look();
    Line drawn = r.doc().ModelSpace().AddLine(r.Somewhere(), r.Somewhere());
    drawn.Erase();
    for (auto& [entity, copy] : saved) entity.Restore(copy);
    return true;
}

// Entities erased, one by one or a selection at once, and put back from
// the copies a command's journal took before (an Esc): each lives again.
// Read in between now and then (the index, a space's list, a reader
// looking), where a list kept from the erasure would show; and now and
// then erased again from the copy a later journal took of it erased.
inline bool EraseAndRollBack(RandomDrawing& r) {
    if (!r.AnyLive()) return false;
    std::vector<std::pair<Entity, Record>> saved;
    auto keep = [&](const Entity& e) {
        if (std::none_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == e; }))
            saved.emplace_back(e, *e.record());
    };
    for (int k = r.Int(1, 4); k > 0; --k) {
        Entity e = r.AnyLive();
        if (!e) break;
        keep(e);
        if (r.Chance(0.3)) e.SetColor(r.Int(1, 255));   // edited before it went
        e.Erase();
    }
    if (r.Chance(0.3)) {
        const Point3 p = r.Somewhere();
        SelectionSet s = r.doc().SelectionSets().Add("roll back step");
        s.Select(SelectMode::Crossing, p, r.Near(p, 25));
        for (const Entity& e : s.Entities()) keep(e);
        s.Erase();
        s.Delete();
    }
    const bool paper = r.Chance(0.3);
    if (r.Chance(0.5)) (void)r.doc().SpaceEntities(paper);
    if (r.Chance(0.5)) {
        const Point3 p = r.Somewhere();
        (void)r.doc().QueryIndex(Box3{p, r.Near(p, 40)}, paper);
    }
    if (r.Chance(0.5)) r.Look();
    std::shuffle(saved.begin(), saved.end(), r.rng());
    std::vector<std::pair<Entity, Record>> erasedCopies;
    for (auto& [entity, copy] : saved) {
        if (r.Chance(0.2)) erasedCopies.emplace_back(entity, *entity.record());
        entity.Restore(copy);
    }
    if (!erasedCopies.empty() && r.Chance(0.5)) {
        (void)r.doc().SpaceEntities(paper);
        for (auto& [entity, copy] : erasedCopies) entity.Restore(copy);
    }
    return true;
}

// An entity moved, then recoloured or put on another layer (now and then
// another entity changed in between, or the other way round): between two
// reads its box moved, whatever came last.
inline bool MoveThenRecolour(RandomDrawing& r) {
    Entity e = r.AnyLive({"LINE", "CIRCLE", "INSERT", "POINT", "LWPOLYLINE"});
    if (!e) return false;
    auto move = [&] {
        const std::string_view type = e.Type();
        if (type == "LINE") Line(e).SetStartPoint(r.Near(Line(e).StartPoint(), 10));
        else if (type == "CIRCLE") Circle(e).SetCenter(r.Near(Circle(e).Center(), 10));
        else if (type == "INSERT") BlockReference(e).SetInsertionPoint(r.Near(BlockReference(e).InsertionPoint(), 10));
        else if (type == "POINT") PointEntity(e).SetCoordinates(r.Near(PointEntity(e).Coordinates(), 10));
        else {
            std::vector<LwVertex> v = LWPolyline(e).Vertices();
            for (LwVertex& one : v) one.x += 7;
            LWPolyline(e).SetVertices(v);
        }
    };
    auto recolour = [&] {
        if (r.Chance(0.5)) e.SetColor(r.Int(1, 255));
        else e.SetLayer(r.AnyLayer());
    };
    const bool lookFirst = r.Chance(0.2);
    if (lookFirst) recolour();
    move();
    if (r.Chance(0.4))
        if (Entity other = r.AnyLive(); other && !(other == e)) other.SetColor(r.Int(1, 255));
    if (!lookFirst) recolour();
    return true;
}

}  // namespace steps

// Every step, with how often it is drawn.
inline const std::vector<DrawingStep>& DrawingSteps() {
    using namespace steps;
    static const std::vector<DrawingStep> all = {
        {"add an entity", 12, Add},
        {"move a line's end", 8, EditLine},
        {"move or resize a circle", 4, EditCircle},
        {"edit a text", 8, EditText},
        {"edit an attribute", 10, EditAttribute},
        {"erase an attribute", 1, EraseAttribute},
        {"place a reference anew", 6, PlaceReference},
        {"edit a polyline's vertices", 5, EditPolyline},
        {"reshape a light-weight polyline", 5, EditLwPolyline},
        {"move a point or a solid's corner", 3, EditPointOrSolid},
        {"edit a viewport", 3, EditViewport},
        {"change an entity's layer or colour", 6, LayerOrColour},
        {"write an entity's data", 3, WriteXData},
        {"erase an entity", 6, Erase},
        {"erase a selection", 1, EraseSelection},
        {"draw a batch in model space", 3, [](RandomDrawing& r) { return Batch(r, r.doc().ModelSpace()); }},
        {"draw a batch in paper space", 1, [](RandomDrawing& r) { return Batch(r, r.doc().PaperSpace()); }},
        {"define a block", 1, DefineBlock},
        {"add to a block shown", 2, AddToBlock},
        {"fill a block shown by a batch", 1, FillBlockByBatch},
        {"edit an entity of a block", 3, EditBlockEntity},
        {"erase an entity of a block", 1, EraseBlockEntity},
        {"delete a block", 1, DeleteBlock},
        {"add a layer", 1, AddLayer},
        {"turn or recolour a layer", 3, LayerOnOff},
        {"set the current layer", 1, CurrentLayer},
        {"add a text style", 1, AddStyle},
        {"change a text style", 2, EditStyle},
        {"switch the active space", 1, SwitchSpace},
        {"zoom", 1, Zoom},
        {"freeze or thaw a layer in place", 1, FreezeInPlace},
        {"set the header's text style in place", 1, HeaderStyleInPlace},
        {"write data in place", 2, DataInPlace},
        {"roll edits back", 1, RollBack},
        {"erase and roll back", 2, EraseAndRollBack},
        {"move, then recolour", 3, MoveThenRecolour},
        {"keep settings in a dictionary", 2, DictionaryInPlace},
        {"settle the records as a refresh does", 2,
         [](RandomDrawing& r) {
             r.doc().SettleRecords();
             return true;
         }},
    };
    return all;
}

// One step drawn by `pick` among all, as an engineer's edit of a drawing
// that commands share (nobody is told of it); a refusal of bad input
// leaves the drawing as it was. Its name.
inline std::string AnyStep(RandomDrawing& r, std::mt19937& pick) {
    const std::vector<DrawingStep>& all = DrawingSteps();
    const DrawingStep& step = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(pick)];
    try {
        step.act(r);
    } catch (const InvalidInput&) {
    }
    return step.name;
}

// Steps of a sequence: `fallback` unless TALVO_MODEL_STEPS asks for more
// (a long run at the desk).
inline int SequenceSteps(int fallback) {
    if (const char* s = std::getenv("TALVO_MODEL_STEPS"))
        if (const int n = std::atoi(s); n > fallback) return n;
    return fallback;
}

// Runs `count` random steps from `seed` and calls `check` after each;
// returns "" or, for the first step after which `check` found a fault (or
// that threw what the host does not throw on bad input), the seed, the
// step's number and name and the fault, so that the sequence can be
// replayed.
inline std::string RunSteps(RandomDrawing& r, unsigned seed, int count, const std::function<std::string()>& check) {
    const std::vector<DrawingStep>& all = DrawingSteps();
    std::vector<int> weights;
    for (const DrawingStep& s : all) weights.push_back(s.weight);
    std::discrete_distribution<std::size_t> draw(weights.begin(), weights.end());
    for (int i = 1; i <= count; ++i) {
        const DrawingStep* step = nullptr;
        for (int tries = 0; tries < 50; ++tries) {
            step = &all[draw(r.rng())];
            try {
                if (step->act(r)) break;
            } catch (const InvalidInput&) {
                break;   // refused, leaving the drawing as it was
            } catch (const std::exception& e) {
                return "seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" + step->name +
                       "): threw " + e.what();
            }
        }
        std::string fault = r.watched.empty() ? check() : "part way through: " + r.watched;
        r.watched.clear();
        if (!fault.empty())
            return "seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" + step->name + "): " + fault;
    }
    return {};
}

}  // namespace talvo::cad::test
