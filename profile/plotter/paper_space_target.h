#pragma once
// The drawing as a plot target (plot modes 3 and 4): lines, texts, solids
// and format blocks in the active drawing's paper space at the view's
// InsertPoint, each on the layer named by its colour number with colour by
// layer; the sheet-index labels go into model space.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include "cad/cad_doc.h"
#include "profile/plotter/profile_view.h"
#include "profile/plotter/plot_target.h"

namespace talvo::profile::plotter {

class PaperSpaceTarget : public PlotTarget {
public:
    PaperSpaceTarget(cad::CadDoc& doc, const ProfileView& view) : doc_(doc), view_(view) {}

    void Line(double x1, double y1, double x2, double y2, int colour, std::string_view lineType) override;
    bool DrawsLineTypes() const override { return false; }   // every line takes its layer's
    void Text(double x, double y, int colour, double height, double rotationDegrees, std::string_view style,
              std::string_view text) override;
    void Solid(const std::array<SheetPoint, 4>& corners, std::string_view layer) override;
    PlotBlock InsertBlock(std::string_view name, double x, double y, double xScale, double yScale,
                          double rotationRadians) override;
    void SetBlockColour(PlotBlock block, int colour) override;
    std::optional<std::array<double, 2>> BlockSpanX(PlotBlock block) override;
    void FillAttribute(PlotBlock block, std::string_view tag, std::string_view text, bool explode) override;
    void PaperText(double x, double y, std::string_view text, double height, double rotationRadians, int colour,
                   std::string_view layer) override;
    void SetLayerColour(std::string_view layer, int colour) override;
    void PlanText(const PlanPoint& at, std::string_view text, double height, double rotationRadians,
                  std::string_view layer) override;
    void PlanLine(const PlanPoint& from, const PlanPoint& to, std::string_view layer) override;
    std::optional<std::array<PlanPoint, 2>> PlanLineEnds(std::uint64_t handle) override;

private:
    cad::Point3 At(double x, double y) const;
    // The layer named by a colour number; made with that colour when the
    // drawing lacks it, so every plotted entity lies on its colour's layer.
    void OnColourLayer(cad::Entity& e, std::string_view layer);

    // Entities are built whole through one batch (see cad::EntityBatch).
    // Whatever the batch would do differently from the entity calls and
    // setters that the plot always made (a layer still to make, a value the
    // setters refuse) takes those calls instead.
    cad::EntityBatch& Batch();
    cad::EntityBatch& PlanBatch();   // the same for model space
    // The layer's own spelling when the drawing holds it already.
    std::optional<std::string_view> ExistingLayer(std::string_view layer);
    std::optional<std::string_view> ColourLayer(int colour) {
        // Inline for the layers met before, which nearly every entity is on.
        if (colour >= 0 && colour < static_cast<int>(colourLayerOf_.size()))
            if (const auto& kept = colourLayerOf_[static_cast<std::size_t>(colour)]) return kept;
        return FindColourLayer(colour);
    }
    [[gnu::noinline]] std::optional<std::string_view> FindColourLayer(int colour);
    // Inlined into FillAttribute, its one caller, which then saves no
    // registers of its own to go on the long way.
    [[gnu::always_inline]] inline bool ExplodeFast(PlotBlock block, std::string_view tag, std::string_view text);
    // Through the reference's attributes, setter by setter. Out of line, to
    // keep FillAttribute a thin step to ExplodeFast.
    [[gnu::noinline]] void FillTheLongWay(PlotBlock block, std::string_view tag, std::string_view text, bool explode);
    // Layers().Add for the plan's layer, asked of the drawing only when the
    // name changes: nothing removes a layer while the plot runs.
    void AddPlanLayer(std::string_view layer);

    cad::CadDoc& doc_;
    const ProfileView& view_;
    std::set<std::string> knownLayers_;
    std::optional<std::string> planLayer_;                        // what AddPlanLayer made last
    std::optional<std::pair<std::string, int>> colouredLayer_;   // what SetLayerColour did last
    std::optional<cad::EntityBatch> batch_, planBatch_;
    bool layerTable_ = false;                            // the drawing has one (it stays)
    // The layers of colours 0..256 by number, the others by a map.
    std::array<std::optional<std::string_view>, 257> colourLayerOf_{};
    std::unordered_map<int, std::string_view> colourLayers_;
    // The reference inserted last, with what its attributes read back: the
    // plot fills a block's attributes right after inserting it; any other
    // reference is looked up by handle.
    std::uint64_t lastHandle_ = 0;
    const cad::Record* lastRecord_ = nullptr;
    std::vector<cad::EntityBatch::AttributeLook> lastAttributes_;
    bool IsLast(PlotBlock block) const { return block.id != 0 && block.id == lastHandle_; }
    // What an attribute of a block definition lays over it wherever the
    // block goes: its tag upper-cased, and its layer and style as the batch
    // spells them, asked once per definition instead of once per text.
    // Kept by the views the batch gave, which stay put while it lives.
    struct AttributeForm {
        std::string_view tagKey, layerKey, styleKey;   // tagKey as the definition spells it
        std::string tag;
        std::optional<std::string_view> layer, style;   // nullopt: not asked yet, or not found
        cad::EntityBatch::TextLook look;                // of the text laid last; see LookOf
        // What `look` was made from; references of one block as a rule
        // give the same, which leaves only the alignment point to set.
        struct Made {
            std::uint64_t height = 0, rotation = 0;   // their bits
            int colour = 0;
            long long horizontal = 0, vertical = 0;
            bool operator==(const Made&) const = default;
        };
        std::optional<Made> made;   // nullopt: no look made yet
    };
    // An upper-cased tag as its length and first eight bytes: most tags are
    // told apart by one comparison.
    struct TagHead {
        std::size_t size = 0;
        std::uint64_t head = 0;
        bool operator==(const TagHead&) const = default;
    };
    // A tag as the plot passed it and the attribute it names (the count of
    // forms: none).
    struct Fill {
        std::string passed;
        std::uint32_t found = 0;
    };
    struct BlockForms {
        std::vector<TagHead> heads;   // by attribute, as `forms`
        std::vector<AttributeForm> forms;
        // By attribute: every attribute with its tag, in order.
        std::vector<std::vector<std::uint32_t>> sameTag;
        // The tags the plot fills into the block in the order it fills them,
        // every tag it ever passed once (tags it fills only at some
        // insertions included): the same text at the same step names the
        // same attribute without trimming, casing and searching.
        std::vector<Fill> fills;
    };
    std::vector<BlockForms> forms_;   // one per block definition inserted
    std::size_t lastForms_ = 0;                        // the forms of the reference inserted last
    std::size_t fillAt_ = 0;                           // its next step in `fills`
    void FindForms(std::string_view name);
    std::array<std::size_t, 16> formsByName_{};   // by a few bits of the block name: where its forms were last
    static TagHead HeadOf(std::string_view upper);
    // The attribute of the last reference's forms that `tag` names; the
    // count of forms when none has it.
    std::size_t FindTag(BlockForms& b, std::string_view tag);
    // The same by trimming, casing and comparing.
    static std::size_t SearchTag(const BlockForms& b, std::string_view tag);
    // The look of the text laid over an attribute of the last reference,
    // made in the form's own (nothing to build afresh per text); nullptr
    // when the batch cannot lay it (the long way takes it then).
    const cad::EntityBatch::TextLook* LookOf(AttributeForm& f, const cad::EntityBatch::AttributeLook& a);
    struct Laid {
        cad::Point3 at;
        cad::EntityBatch::TextLook look;
    };
    std::vector<Laid> laid_;
};

}  // namespace talvo::profile::plotter
