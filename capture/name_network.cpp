#include "capture/name_network.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cad/cad_errors.h"
#include "cad/entities/block_reference.h"
#include "cad/entities/line.h"
#include "cad/entities/text.h"
#include "cad/entity_batch.h"
#include "cad/procedures/document_prologue.h"
#include "cad/procedures/error_markers.h"
#include "capture/drawing_access.h"
#include "capture/geometry.h"
#include "capture/lateral_marking.h"
#include "capture/lateral_naming.h"
#include "capture/lateral_order.h"
#include "capture/manhole_naming.h"
#include "capture/match_links.h"
#include "capture/match_network.h"
#include "capture/step_handler.h"
#include "common/text.h"
#include "model/drawing_stamps.h"
#include "model/xdata_formats.h"

namespace talvo::capture {

namespace {

constexpr int kNotMainColour = 21;
constexpr std::string_view kLateralBlock = "Latblock";
constexpr std::string_view kLateralLayer = "Latral";
constexpr std::string_view kLateralTag = "LATRALNAME";
constexpr std::string_view kLabelLayer = "latral";
constexpr std::string_view kManholeTextLayer = "MH-Text";
constexpr std::string_view kReplacedLayer = "temp";
// A lateral block stands at its line's midpoint, which the line passes
// only to the last bits of its coordinates: the block finds the lines
// within this of its insertion point, or a second run would miss the
// blocks of the first and number their laterals anew.
constexpr double kLateralBlockReach = 1e-6;


std::string TagOf(const cad::Attribute& a) { return common::ToUpper(common::TrimRight(a.TagString())); }

// The outlet block that Start defines carries its name under "Mh Name ", the
// tag Edit reads too; the End schemes accept it beside "MHNAME", or they could
// never find the base of a network drawn with the program's own block.
bool MatchesSchemeTag(const std::string& tag, const std::string& schemeTag) {
    return tag == schemeTag || (schemeTag == "MHNAME" && tag == "MH NAME");
}

// How the log names the command of a mode.
std::string_view CommandOfMode(int mode) {
    return mode == kModeByColour ? "Set-lateral" : mode == kModeByLength ? "By Len" : "Mhname";
}

class Naming {
public:
    Naming(CaptureContext& ctx, int mode, int option)
        : ctx_(ctx),
          rep_(ctx.reporter),
          mode_(mode),
          option_(option),
          journal_(ctx.doc),
          handler_(ctx.doc, ctx.prompter, [this] { DefineLateralBlock(); }) {}

    CommandOutcome Run();

private:
    template <class F>
    void Step(F&& step) {
        handler_.Run(std::forward<F>(step));
    }

    void DefineLateralBlock();
    bool SetUp(CommandOutcome& outcome);
    // After a run that ends before its names are whole: the drawing and the
    // records' drawing lines as they were before it.
    void PutBack();
    void WriteColours();
    void KeepPathTable();
    CommandOutcome NameManholes();
    CommandOutcome NameLaterals();
    CommandOutcome RecreateInLateralOrder();
    void PredictMatch(const std::vector<std::int32_t>& order, MatchForecast& forecast);
    void LabelLaterals(const std::vector<cad::Line>& network);
    // `given`: the naming gives the line this colour, which then replaces a
    // true colour even where the index is the same.
    void SetColour(cad::Entity e, int colour, bool given);
    cad::XDataList LinkDataOf(std::int32_t i) const;
    void RequireLayer(std::string_view layer);
    std::vector<std::int32_t> AddressesAt(const cad::Point3& p, std::string_view setName, double reach = 0);

    CaptureContext& ctx_;
    cad::Reporter& rep_;
    int mode_, option_;
    NamingTables t_;
    std::vector<cad::Line> lines_;  // by address, [0] unused
    // Lines re-created in lateral order, by address: their data goes to the
    // copies only, as the lines themselves are erased.
    std::vector<std::uint8_t> recreated_;
    std::vector<cad::XDataList> copyLink_, copyDesign_;  // by address, for those lines
    // One per application, each registering it once: they check the data
    // of the lines re-created and write every line's.
    cad::XDataGroup checkLink_, checkDesign_;
    std::optional<LinesThroughPoint> linesThrough_;  // over lines_, for the blocks' look-ups
    DrawingJournal journal_;
    std::vector<model::EntityHandle> entitiesBefore_;   // the records' drawing lines before the run
    StepHandler handler_;
};

// Items 1 to 6 of the copies as the re-match will find them, so that each
// copy is written once. The network then is the lines not re-created, in
// their order, and the copies after them in lateral order; should the
// re-match find otherwise, it writes what it finds.
void Naming::PredictMatch(const std::vector<std::int32_t>& order, MatchForecast& forecast) {
    std::vector<MatchLine>& table = forecast.table;
    table.assign(1, MatchLine{});
    table.reserve(t_.n + 1);
    auto add = [&](std::int32_t i, std::string key) {
        const cad::Point3 s = lines_[i].StartPoint(), e = lines_[i].EndPoint();
        table.push_back({s.x, s.y, e.x, e.y, std::move(key)});
    };
    for (std::int32_t i = 1; i <= t_.n; ++i)
        if (!recreated_[i]) add(i, ItemString(GroupOf(lines_[i], model::kLinkApp), 8));
    const std::size_t first = table.size();
    for (std::int32_t j : order) add(j, ItemString(copyLink_[j], 8));
    forecast.links = ComputeMatchLinks(table);
    for (std::size_t k = 0; k < order.size(); ++k)
        for (int c = 1; c < static_cast<int>(MatchRow().size()); ++c)
            SetItemNumber(copyLink_[order[k]], c, forecast.links.rows[first + k][c]);
}

void Naming::DefineLateralBlock() {
    cad::BlockDef b = ctx_.doc.Blocks().Add({0, 0, 0}, kLateralBlock);
    if (b.Count() > 0) return;  // already defined
    b.AddAttribute(1, cad::kAttributeNormal, "Latname", {0, 0, 0}, "LatralName", "0");
    b.AddCircle({0, 0, 0}, 2.5);
    b.AddCircle({0, 0, 0}, 2.25);
}

void Naming::SetColour(cad::Entity e, int colour, bool given) {
    colour = std::clamp(colour, 0, cad::kColorByLayer);  // a level beyond the palette shows by layer
    if (e.Color() == colour && !(given && e.HasTrueColor())) return;
    journal_.Keep(e);
    Step([&] { e.SetColor(colour); });
}

// The link data NameLaterals gives line i: levels, the walk's name and the
// marking's choice over what the line holds.
cad::XDataList Naming::LinkDataOf(std::int32_t i) const {
    cad::XDataList dor = lines_[i].GetXData(model::kLinkApp);
    for (int k = kAddress; k <= kUp6; ++k) SetItemNumber(dor, k, t_.links[i][k]);
    SetItemNumber(dor, 7, t_.links[i][kLevel]);
    SetItemText(dor, 8, t_.latNames[i]);
    SetItemNumber(dor, 9, t_.links[i][kAddress]);
    return dor;
}

// Fails as a move of an entity to the layer would, so that a missing layer
// gets the handler's message and is added as then.
void Naming::RequireLayer(std::string_view layer) {
    if (ctx_.doc.drawing().FindTable("LAYER") && !ctx_.doc.Layers().Find(layer))
        throw cad::LayerNotFound(std::string(layer));
}

void Naming::WriteColours() {
    for (std::int32_t i = 1; i <= t_.n; ++i) SetColour(lines_[i], t_.colours[i], t_.given[i] != 0);
}

void Naming::KeepPathTable() {
    model::PathTable table(t_.paths.size());
    for (std::size_t p = 1; p < t_.paths.size(); ++p) {
        table[p].Head = t_.paths[p].head;
        table[p].End = t_.paths[p].end;
        table[p].Mark = t_.paths[p].mark;
    }
    ctx_.data.PathTable = std::move(table);
    ctx_.data.PathCount = t_.PathCount();
}

std::vector<std::int32_t> Naming::AddressesAt(const cad::Point3& p, std::string_view setName, double reach) {
    if (!linesThrough_) linesThrough_.emplace(ctx_.doc, lines_, ctx_.sewerLayer);
    std::vector<cad::Entity> found;
    Step([&] { found = linesThrough_->At(p, setName, reach); });
    std::vector<std::int32_t> out;
    for (const cad::Entity& e : found) {
        std::int32_t a = ItemInt(GroupOf(e, model::kLinkApp), 1);
        if (a >= 1 && a <= t_.n) out.push_back(a);
    }
    return out;
}

bool Naming::SetUp(CommandOutcome& outcome) {
    cad::CadDoc& doc = ctx_.doc;
    ctx_.esc.Open();
    cad::BeginDocumentCommand(ctx_.app, doc, rep_);
    cad::ClearErrorMarkers(doc, ctx_.prompter);
    doc.ZoomExtents();
    const std::vector<cad::Entity> selected = model::NetworkLines(ctx_);
    rep_.ShowProgress(0);
    rep_.SetStatus("Get data");
    rep_.LogMessage("Set Latral");

    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(selected.size(), INT32_MAX));
    t_.Resize(n);
    lines_.assign(n + 1, cad::Line());
    ctx_.data.LineEntities.assign(n + 1, 0);
    for (std::int32_t p = 1; p <= n; ++p) {
        if (ctx_.esc.EscPressed()) {
            // The colours given so far go back: a later run reads them.
            PutBack();
            model::EndCancelledSaying(ctx_, CommandOfMode(mode_),
                                      "at line " + std::to_string(p) + " of " + std::to_string(n) +
                                          " while it read the network: the drawing is as it was");
            outcome = CommandOutcome::Cancelled;
            return false;
        }
        cad::Line l(selected[p - 1]);
        const int colour = l.Color();
        t_.maxColour = std::max(t_.maxColour, colour);
        rep_.ReportProgress(p, n);
        // Read before the colour below is written: the view is over the tags as they are.
        const cad::XDataView dor = GroupOf(l, model::kLinkApp);
        if (dor.Size() < 2 || ItemInt(dor, 1) != p) {
            PutBack();
            ctx_.prompter.Message("Match error");
            rep_.LogMessage("Match error");
            outcome = CommandOutcome::Stopped;
            return false;
        }
        lines_[p] = l;
        ctx_.data.LineEntities[p] = l.Handle();
        LinkRow& row = t_.links[p];
        for (int c = kAddress; c <= kUp6; ++c) row[c] = ItemInt(dor, c);
        row[kState] = ItemInt(dor, 9);
        t_.walkNames[p] = ItemString(dor, 8);
        t_.colours[p] = colour;
        if (mode_ != kModeManholes && row[kMainUp] > 0) {
            SetColour(l, kNotMainColour, true);
            t_.GiveColour(p, kNotMainColour);
        }
        t_.latNames[p] = ItemString(GroupOf(l, model::kLineApp), 8);
    }
    if (std::int32_t bad = FindBadLink(t_)) {
        const std::string text = "Match error: the link data of line " + std::to_string(bad) +
                                 " names a line that does not exist";
        PutBack();
        ctx_.prompter.Message(text);
        rep_.LogMessage(text);
        outcome = CommandOutcome::Stopped;
        return false;
    }
    rep_.ShowProgress(0);
    rep_.SetStatus("Set Latral");
    return true;
}

CommandOutcome Naming::Run() {
    entitiesBefore_ = ctx_.data.LineEntities;
    try {
        CommandOutcome outcome = CommandOutcome::Done;
        if (!SetUp(outcome)) return outcome;
        if (mode_ == kModeByColour) {
            rep_.ShowProgress(0);
            auto esc = [this] { return ctx_.esc.EscPressed(); };
            if (MarkLateralsByColour(t_, esc) == MarkOutcome::Cancelled) {
                // The colours given so far go back: a later run reads the
                // head lines' colours.
                PutBack();
                model::EndCancelledSaying(ctx_, CommandOfMode(mode_),
                                          "while it marked the laterals by colour: the drawing is as it was");
                return CommandOutcome::Cancelled;
            }
            rep_.SetStatus("Set Data");
        } else if (mode_ == kModeByLength) {
            rep_.LogMessage("Set Latral By Length");
            rep_.SetStatus("Set max len");
            std::vector<double> lengths(t_.n + 1, 0);
            for (std::int32_t i = 1; i <= t_.n; ++i) lengths[i] = lines_[i].Length();
            MarkLateralsByLength(t_, lengths);
        }
        NumberLaterals(t_);
        WriteColours();
        KeepPathTable();
        if (mode_ == kModeManholes) return NameManholes();
        CommandOutcome named = NameLaterals();
        if (named != CommandOutcome::Done) PutBack();
        return named;
    } catch (const CommandEnd&) {
    } catch (const std::exception& e) {
        ctx_.prompter.Message(e.what());
    }
    // Set-lateral and By Len leave no half-named network behind; Mhname
    // keeps what it wrote.
    if (mode_ != kModeManholes) PutBack();
    return CommandOutcome::Failed;
}

void Naming::PutBack() {
    journal_.Rollback();
    ctx_.data.LineEntities = entitiesBefore_;
}

CommandOutcome Naming::NameManholes() {
    cad::CadDoc& doc = ctx_.doc;
    rep_.LogMessage("Set Manhole Name  ");
    std::vector<std::string> before;
    Step([&] {
        model::EnsureStamp(doc, model::kNamingStamp);
        before = model::ReadStamp(doc, model::kNamingStamp);
    });
    if (!before.empty() && before[0] == "GetMhname") {
        cad::Answer a = ctx_.prompter.Message("Later GetMmname \n Are You Sure ?", cad::Buttons::YesNo, cad::Answer::No);
        if (a != cad::Answer::Yes) return CommandOutcome::Cancelled;
    }

    // The blocks of the scheme and the lines at each.
    std::vector<ManholeBlock> blocks;
    const std::string blockName = ManholeSchemeBlock(option_), tag = ManholeSchemeTag(option_);
    if (!blockName.empty()) {
        std::vector<cad::Entity> found;
        Step([&] { found = model::SelectAll(doc, "TEST_SS1", {{0, "INSERT"}, {2, blockName}}); });
        for (const cad::Entity& e : found) {
            cad::BlockReference b(e);
            ManholeBlock mb;
            for (const cad::Attribute& a : b.GetAttributes())
                if (MatchesSchemeTag(TagOf(a), tag)) mb.value = a.TextString();
            mb.lines = AddressesAt(b.InsertionPoint(), "TEST_SS3");
            blocks.push_back(std::move(mb));
        }
    }

    std::vector<ManholeNames> names(t_.n + 1);
    std::vector<std::string> lateral(t_.n + 1);
    std::vector<cad::XDataList> design(t_.n + 1);
    for (std::int32_t i = 1; i <= t_.n; ++i) {
        design[i] = lines_[i].GetXData(model::kLineApp);
        names[i] = {ItemString(design[i], 1), ItemString(design[i], 2)};
        lateral[i] = ItemString(design[i], 8);
    }
    const std::vector<ManholeNames> old = names;
    for (const std::string& text : capture::NameManholes(t_, option_, blocks, lateral, names))
        ctx_.prompter.Message(text);
    KeepPathTable();
    for (std::int32_t i = 1; i <= t_.n; ++i) {
        if (design[i].Size() < 3 || (names[i].up == old[i].up && names[i].down == old[i].down)) continue;
        SetItemText(design[i], 1, names[i].up);
        SetItemText(design[i], 2, names[i].down);
        Step([&] { lines_[i].SetXData(checkDesign_, design[i]); });
    }

    // Name texts: every line's upstream manhole, and the outlet manholes.
    Step([&] {
        for (cad::Entity& e : model::SelectAll(doc, "TEST_SS1", {{0, "TEXT"}, {8, "MH-TEXT"}})) e.Erase();
    });
    cad::Space space = doc.ModelSpace();
    auto write = [&](const std::string& text, const cad::Point3& at) {
        cad::Text label = space.AddText(text, at, 2);
        Step([&] { label.SetLayer(kManholeTextLayer); });
    };
    for (std::int32_t i = 1; i <= t_.n; ++i) {
        if (design[i].Size() < 2) continue;
        write(names[i].up, lines_[i].StartPoint());
        if (t_.links[i][kDown] == 0) write(names[i].down, lines_[i].EndPoint());
    }
    bool stamped = true;
    Step([&] { stamped = model::WriteStamp(doc, model::kNamingStamp, {"Mhname", std::to_string(t_.n)}); });
    rep_.SetProgress(0);
    if (!stamped)
        rep_.LogMessage("Mhname: " + model::NoMarkerForStamps() +
                        " to keep the naming stamp in; the names are written, but a later Mhname will not ask "
                        "before replacing names that Get Mh takes");
    rep_.LogMessage("Mhname...");
    return CommandOutcome::Done;
}

CommandOutcome Naming::NameLaterals() {
    cad::CadDoc& doc = ctx_.doc;
    // Names the engineer set in lateral blocks.
    std::vector<LateralBlock> blocks;
    {
        std::vector<cad::Entity> found;
        Step([&] { found = model::SelectAll(doc, "TEST_SS1", {{0, "INSERT"}, {2, std::string(kLateralBlock)}}); });
        for (const cad::Entity& e : found) {
            cad::BlockReference b(e);
            LateralBlock lb;
            for (const cad::Attribute& a : b.GetAttributes())
                if (TagOf(a) == kLateralTag) lb.name = a.TextString();
            lb.lines = AddressesAt(b.InsertionPoint(), "TEST_SS2", kLateralBlockReach);
            blocks.push_back(std::move(lb));
        }
    }
    rep_.SetStatus("Set Lateral");

    const std::vector<NewLateralBlock> newBlocks = NameLateralsByLevel(t_, option_, blocks);
    cad::Space space = doc.ModelSpace();
    for (const NewLateralBlock& nb : newBlocks) {
        const cad::Line& e = lines_[nb.endLine];
        const cad::Point3 s = e.StartPoint(), f = e.EndPoint();
        const cad::Point3 mid{(s.x + f.x) / 2, (s.y + f.y) / 2, 0};
        cad::BlockReference b;
        Step([&] { b = space.InsertBlock(mid, kLateralBlock, 1, 1, 1, e.Angle()); });
        journal_.Created(b);
        Step([&] { b.SetLayer(kLateralLayer); });
        for (cad::Attribute& a : b.GetAttributes())
            if (TagOf(a) == kLateralTag) a.SetTextString(nb.name);
    }
    WriteColours();

    // Levels, names and the marking's choice into the lines' data. A line
    // re-created below is erased: its data, checked here as a write would
    // check it, goes to its copy only.
    recreated_.assign(t_.n + 1, 0);
    for (std::int32_t j : LinesInLateralOrder(t_)) recreated_[j] = 1;
    copyLink_.assign(t_.n + 1, {});
    copyDesign_.assign(t_.n + 1, {});
    for (std::int32_t i = 1; i <= t_.n; ++i) {
        cad::Line& l = lines_[i];
        journal_.Keep(l);
        cad::XDataList dor = LinkDataOf(i);
        cad::XDataList design = l.GetXData(model::kLineApp);
        if (recreated_[i]) {
            Step([&] { checkLink_.Check(doc, dor); });
            copyLink_[i] = std::move(dor);
            if (design.Size() < 2) continue;
            SetItemText(design, 8, t_.latNames[i]);
            Step([&] { checkDesign_.Check(doc, design); });
            copyDesign_[i] = std::move(design);
            continue;
        }
        Step([&] { l.SetXData(checkLink_, dor); });
        if (design.Size() < 2) continue;
        SetItemText(design, 8, t_.latNames[i]);
        Step([&] { l.SetXData(checkDesign_, design); });
    }

    rep_.SetStatus("Set lateral ");
    for (const std::string& name : SortLaterals(t_)) rep_.LogMessage(name);
    if (option_ == static_cast<int>(LateralScheme::Prefix01)) NameFamilies(t_);
    if (option_ == static_cast<int>(LateralScheme::L01)) NameByLNumbers(t_);
    KeepPathTable();  // in sorted order, as the re-creation uses it
    return RecreateInLateralOrder();
}

CommandOutcome Naming::RecreateInLateralOrder() {
    cad::CadDoc& doc = ctx_.doc;
    cad::Space space = doc.ModelSpace();
    const std::vector<std::int32_t> order = LinesInLateralOrder(t_);
    // The replaced lines are erased rather than moved to "temp" first; the
    // layer is still asked for, as the moves did.
    if (!order.empty()) Step([&] { RequireLayer(kReplacedLayer); });
    MatchForecast forecast;
    PredictMatch(order, forecast);
    // Each copy is built whole with its layer and colour, as the line made
    // and then moved to the layer and coloured (its data, written before
    // those two, lies after the fields they touch either way). A layer the
    // drawing lacks, or a colour the setter would refuse, leaves the layer
    // to the call and the handler around it; the colour comes over with
    // the old line's other properties.
    std::optional<cad::EntityBatch> batch;
    std::string_view sewer;
    const bool coloursTaken = std::all_of(order.begin(), order.end(), [&](std::int32_t j) {
        const int colour = lines_[j].Color();
        return colour >= 0 && colour <= cad::kColorByLayer;
    });
    if (coloursTaken) {
        try {
            batch.emplace(space);
            sewer = batch->Layer(ctx_.sewerLayer);
        } catch (const cad::LayerNotFound&) {
            batch.reset();
        }
    }
    for (std::int32_t j : order) {
        cad::Line& old = lines_[j];
        journal_.Keep(old);
        cad::Line copy = batch ? cad::Line(batch->AddLine(old.StartPoint(), old.EndPoint(), sewer, old.Color()))
                               : space.AddLine(old.StartPoint(), old.EndPoint());
        journal_.Created(copy);
        forecast.fresh.insert(copy.record());
        // The copy is the old line but for its place in the order, the two
        // groups written below and the colour the naming gave (the old
        // line holds it by now): another application's data, the program's
        // other groups, line type, weight and the rest come over as stored.
        copy.CopyPropertiesAndXDataFrom(old);
        Step([&] { copy.SetXData(checkLink_, copyLink_[j]); });
        cad::XDataList& design = copyDesign_[j];
        if (design.Size() >= 2) {
            SetItemText(design, 8, t_.latNames[j]);
            Step([&] { copy.SetXData(checkDesign_, design); });
        }
        if (!batch) Step([&] { copy.SetLayer(ctx_.sewerLayer); });
        // Written: the room goes to the entities still to be made.
        copyLink_[j] = cad::XDataList{};
        copyDesign_[j] = cad::XDataList{};
    }
    batch.reset();
    copyLink_ = {};
    copyDesign_ = {};
    for (std::int32_t j : order) lines_[j].Erase();

    // Anything else left on "temp" goes too.
    std::vector<cad::Entity> found;
    Step([&] { found = model::SelectAll(doc, "TEST_SS1", LinesOn(kReplacedLayer)); });
    for (cad::Entity& e : found) {
        journal_.Keep(e);
        e.Erase();
    }
    Step([&] { found = model::SelectAll(doc, "TEST_SS1", LinesOn(ctx_.sewerLayer)); });
    for (cad::Entity& e : found) {
        if (ItemInt(GroupOf(e, model::kLinkApp), 1) != -1) continue;
        journal_.Keep(e);
        e.Erase();
    }

    // Match numbers the copies afresh; the command stands or falls with it.
    std::vector<cad::Line> network;
    const CommandOutcome matched = MatchNetwork(ctx_, network, &forecast, MatchStopSaid::ByCaller);
    if (matched == CommandOutcome::Cancelled) {
        // Run puts the drawing back as this returns.
        model::EndCancelledSaying(ctx_, CommandOfMode(mode_),
                                  "in its Match of the lines it drew anew: the drawing is left as it was");
        return matched;
    }
    if (matched != CommandOutcome::Done) {
        ctx_.prompter.Message("The network could not be matched again; the drawing is left as it was");
        return matched;
    }
    LabelLaterals(network);
    journal_.Forget();
    rep_.SetProgress(0);
    rep_.LogMessage("Set Lateral ...");
    return CommandOutcome::Done;
}

// `network`: the lines by address as the re-match numbered them.
void Naming::LabelLaterals(const std::vector<cad::Line>& network) {
    cad::CadDoc& doc = ctx_.doc;
    std::vector<cad::Entity> found;
    Step([&] { found = model::SelectAll(doc, "TEST_SS1", {{0, "TEXT"}, {8, std::string(kLateralLayer)}}); });
    for (cad::Entity& e : found) {
        journal_.Keep(e);
        e.Erase();
    }
    rep_.SetStatus("Set Latname Text");
    cad::Space space = doc.ModelSpace();
    // Once the layer is there, each label is built whole; before, a label
    // is added and moved to the layer, which the step's handler adds.
    cad::EntityBatch batch(space);
    cad::EntityBatch::TextLook look;
    bool layerFound = false;
    const std::int32_t count = std::min<std::int32_t>(t_.n, static_cast<std::int32_t>(network.size()) - 1);
    for (std::int32_t i = 1; i <= count; ++i) {
        rep_.ReportProgress(i, count);
        const cad::Line& l = network[i];
        const cad::XDataView design = GroupOf(l, model::kLineApp);
        if (design.Size() < 2) continue;
        const LabelPlace place = LateralLabelPlace(l.StartPoint(), l.EndPoint());
        if (!layerFound) {
            try {
                look.layer = batch.Layer(kLabelLayer);
                layerFound = true;
            } catch (const cad::LayerNotFound&) {
            }
        }
        if (layerFound) {
            look.rotation = place.rotation * cad::kDegPerRad;
            journal_.Created(batch.AddText(ItemString(design, 8), place.at, look));
            continue;
        }
        cad::Text label = space.AddText(ItemString(design, 8), place.at, 1);
        journal_.Created(label);
        Step([&] { label.SetLayer(kLabelLayer); });
        label.SetRotation(place.rotation);
    }
}

}  // namespace

CommandOutcome NameNetwork(CaptureContext& ctx, int mode, int option) {
    if (mode != kModeByColour && mode != kModeByLength && mode != kModeManholes) {
        ctx.prompter.Message("Unknown naming mode " + std::to_string(mode));
        return CommandOutcome::Stopped;
    }
    Naming naming(ctx, mode, option);
    return naming.Run();
}

}  // namespace talvo::capture
