// The spin bars, edit boxes and design buttons of the profile window.

#include "profile/editor/profile_controller.h"

#include <algorithm>

#include "model/design_since_load.h"
#include "model/network_line_name.h"
#include "profile/editor/controller_numbers.h"

namespace talvo::profile::editor {

namespace {

constexpr int kSlopeLimit = 500;    // per mille
constexpr double kCoverLimit = 20;  // m
constexpr double kDropLimit = 1;    // m

// Whether the text begins with a number; the leading-number reading gives
// 0 for text that holds none, which a box must not take as a typed 0.
bool HoldsNumber(std::string_view text) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skipBlanks();
    if (i + 1 < text.size() && text[i] == '&') {
        const char base = static_cast<char>(text[i + 1] | 0x20);
        return base == 'h' || base == 'o';
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    skipBlanks();
    if (i < text.size() && text[i] == '.') ++i;
    skipBlanks();
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

BoxReading ReadSlopeBox(std::string_view text) {
    const double v = Num(text);
    if (!HoldsNumber(text) || !(v > 0)) return {BoxReading::Refused, v};
    if (v > kSlopeLimit) return {BoxReading::AboveLimit, v};
    if (v == kSlopeLimit) return {BoxReading::AtLimit, v};
    return {BoxReading::Apply, v};
}

BoxReading ReadCoverBox(std::string_view text) {
    const double v = Num(text);
    if (!HoldsNumber(text) || !(v >= 0)) return {BoxReading::Refused, v};
    if (v > kCoverLimit) return {BoxReading::AboveLimit, v};
    if (v == kCoverLimit) return {BoxReading::AtLimit, v};
    return {BoxReading::Apply, v};
}

void ProfileController::RunEdit(std::string_view what, const std::function<EditOutcome()>& edit) {
    // An edit starts from the records as they are. When the window still
    // showed older ones, its selection may stand elsewhere now: what was
    // meant for the lines shown then is not applied to others.
    const ProfileSelection meant = Selection();
    d_.RecordsRevision.BringViewsUpToDate();
    if (Selection().start != meant.start || Selection().end != meant.end) {
        windowMessage_ = "The records changed elsewhere since the window showed them: the edit was not applied; the "
                         "window shows them now, " + FirstLineName() + " selected";
        Log(windowMessage_);
        ++boxFills_;
        Changed();
        return;
    }
    // The edits re-design lines from a design: while the lines hold none (a
    // load, or a design run that stopped), they refuse as the result
    // commands do, and nothing is marked as a design Set Data has to write.
    if (model::RefuseWithoutDesign(d_, sv_.report, sv_.prompt, "Profile " + std::string(what), "nothing changed")) {
        windowMessage_ = model::NoDesignText(d_);
        ++boxFills_;
        RedrawProfile();
        return;
    }
    // No line shown (no sheet since a load): nothing is edited or designed.
    if (SelectedLine() == 0) {
        ++boxFills_;
        Changed();
        return;
    }
    editLog_.Keep();
    EditOutcome r;
    try {
        // The edit re-designs lines: the other views of the records show it,
        // and the design is the records' alone until Set Data.
        const model::RecordsChange change(d_, this);
        d_.DesignNotInDrawing = true;
        r = edit();
    } catch (...) {
        editLog_.Take();
        throw;
    }
    std::vector<std::string> said = editLog_.Take();
    if (!r.message.empty()) said.push_back(r.message);
    windowMessage_.clear();
    for (const std::string& line : said) windowMessage_ += (windowMessage_.empty() ? "" : "\n") + line;
    ++boxFills_;
    if (!r.message.empty()) Message(r.message);
    RedrawProfile();
}

std::string ProfileController::FirstLineName() const {
    const std::int32_t f = SelectedLine();
    if (f == 0) return "no line";
    const model::SewerLine& s = d_.SewerLines[static_cast<std::size_t>(f)];
    return "line " + model::LineNamesText(s);
}

void ProfileController::RefuseBox(std::string& box, const std::string& kept, std::string_view what,
                                  std::string_view text, std::string_view range) {
    box = kept;
    windowMessage_ = std::string(what) + " \"" + std::string(text) + "\" for " + FirstLineName() +
                     " refused: type " + std::string(range) + "; the line keeps its value";
    Log(windowMessage_);
    ++boxFills_;
    Changed();
}

namespace {
constexpr std::string_view kSlopeRange = "a slope above 0 and below 500 per mille";
constexpr std::string_view kCoverRange = "a cover from 0 to below 20 m";
}  // namespace

void ProfileController::SetSpin(Spin s, int value) {
    SpinBar& bar = spins_[static_cast<std::size_t>(s)];
    value = std::clamp(value, bar.min, bar.max);
    if (value == bar.value) return;
    bar.value = value;
    const double step = editStep_;
    const ProfileSelection sel = Selection();
    const std::string_view what = s == Spin::Slope || s == Spin::SlopeFine ? "Slope"
                                  : s == Spin::Cover || s == Spin::CoverCoarse ? "Cover"
                                                                               : "Drop";
    RunEdit(what, [&]() -> EditOutcome {
        DesignEditor ed = Editor();
        switch (s) {
            case Spin::Slope:
            case Spin::SlopeFine: {
                const double d = value - slopeSpinValue_;
                return ed.AddToSlope(sel, -step * d / (s == Spin::Slope ? 1000.0 : 10000.0), true);
            }
            case Spin::Cover:
            case Spin::CoverCoarse: {
                const double d = value - coverSpinValue_;
                return ed.AddToCover(sel, -step * d / (s == Spin::Cover ? 100.0 : 10.0), true);
            }
            case Spin::Drop:
            case Spin::DropFine: {
                const double d = value - dropSpinValue_;
                return ed.AddToDrop(sel, -step * d / (s == Spin::Drop ? 10.0 : 100.0), true);
            }
        }
        return {};
    });
}

bool ProfileController::SlopeBoxKey(const std::string& text, char key) {
    if (key != '\r') return false;
    const BoxReading r = ReadSlopeBox(text);
    switch (r.kind) {
        case BoxReading::Apply:
            RunEdit("Slope", [&] { return Editor().SetSlope(Selection(), r.value / 1000); });
            return true;
        case BoxReading::AtLimit: return false;
        case BoxReading::AboveLimit:
        case BoxReading::Refused: RefuseBox(view.Text2, filledSlope_, "Slope", text, kSlopeRange); return false;
    }
    return false;
}

void ProfileController::SlopeBoxClick(const std::string& text) {
    if (text == filledSlope_) return;   // nothing typed: the shown value is rounded
    const BoxReading r = ReadSlopeBox(text);
    if (r.kind != BoxReading::Apply) {
        RefuseBox(view.Text2, filledSlope_, "Slope", text, kSlopeRange);
        return;
    }
    RunEdit("Slope", [&] { return Editor().SetSlope(Selection(), r.value / 1000); });
}

void ProfileController::SlopeBoxLeave(const std::string& text) {
    if (text == filledSlope_) return;
    // The same reading as Enter: leaving never applies what Enter refuses.
    const BoxReading r = ReadSlopeBox(text);
    if (r.kind != BoxReading::Apply) {
        RefuseBox(view.Text2, filledSlope_, "Slope", text, kSlopeRange);
        return;
    }
    RunEdit("Slope", [&] { return Editor().SetSlopeOfFirst(Selection(), r.value / 1000); });
}

bool ProfileController::CoverBoxKey(const std::string& text, char key) {
    if (key != ' ') return false;
    const BoxReading r = ReadCoverBox(text);
    const std::int32_t f = SelectedLine();
    switch (r.kind) {
        case BoxReading::Apply: RunEdit("Cover", [&] { return Editor().SetCover(Selection(), r.value); }); break;
        case BoxReading::AtLimit: break;
        case BoxReading::AboveLimit:
        case BoxReading::Refused: {
            // Space refills with the cover's whole single-precision text.
            const std::string kept = f > 0 ? NumText(d_.SewerLines[static_cast<std::size_t>(f)].Mindep) : filledCover_;
            RefuseBox(view.Text3, kept, "Cover", text, kCoverRange);
            break;
        }
    }
    return false;
}

void ProfileController::CoverBoxClick(const std::string& text) {
    if (text == filledCover_) return;
    const BoxReading r = ReadCoverBox(text);
    if (r.kind != BoxReading::Apply) {
        RefuseBox(view.Text3, filledCover_, "Cover", text, kCoverRange);
        return;
    }
    RunEdit("Cover", [&] { return Editor().SetCover(Selection(), r.value); });
}

// Leaving the cover box applies what a click would, and only that.
void ProfileController::CoverBoxLeave(const std::string& text) { CoverBoxClick(text); }

bool ProfileController::DropBoxKey(const std::string& text, char key) {
    if (key != '\r') return false;
    const double v = Num(text);
    if (v <= kDropLimit) {
        RunEdit("Drop", [&] { return Editor().SetDrop(Selection(), v); });
        return true;
    }
    view.Text8d = "0";
    Changed();
    return false;
}

void ProfileController::DropBoxClick(const std::string& text) {
    if (text == filledDrop_) return;
    const double v = Num(text);
    if (v > kDropLimit) {
        view.Text8d = "0";
        Changed();
        return;
    }
    RunEdit("Drop", [&] { return Editor().SetDrop(Selection(), v); });
}

void ProfileController::MeanSlope() { RunEdit("Mean", [this] { return Editor().MeanSlope(Selection()); }); }
void ProfileController::ToggleSdf() { RunEdit("SDF", [this] { return Editor().ToggleSdf(Selection()); }); }
void ProfileController::ToggleDdf() { RunEdit("DDF", [this] { return Editor().ToggleDdf(Selection()); }); }
void ProfileController::ToggleLift() { RunEdit("Lift", [this] { return Editor().ToggleLift(Selection()); }); }
void ProfileController::ToggleExist() { RunEdit("Exist", [this] { return Editor().ToggleExist(Selection()); }); }
void ProfileController::DiaMinus() { RunEdit("Dia -", [this] { return Editor().DiaMinus(Selection()); }); }
void ProfileController::DiaPlus() { RunEdit("Dia+", [this] { return Editor().DiaPlus(Selection()); }); }
void ProfileController::ToggleConduit() { RunEdit("R/C", [this] { return Editor().ToggleConduit(Selection()); }); }
void ProfileController::SliderReleased() { RunEdit("Size", [this] { return Editor().RedesignFirst(Selection()); }); }
void ProfileController::StepSize(bool down) {
    RunEdit("Size", [this, down] {
        return down ? Editor().StepSizeDown(Selection()) : Editor().StepSizeUp(Selection());
    });
}

}  // namespace talvo::profile::editor
