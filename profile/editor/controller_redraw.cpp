// The one redraw every command of the profile window ends with: the sheet
// plot to its target, then the edit boxes and the spin bars.

#include "profile/editor/profile_controller.h"

#include "model/command_helpers.h"

namespace talvo::profile::editor {

plotter::PlotOutcome ProfileController::RedrawProfile(int plotMode) {
    // A held picture is not plotted at all: the output plot that follows
    // each choice lays its sheet out itself, and the release paints once.
    const bool held = pictureHolds_ > 0;
    if (held && plotMode == kPlotPicture) {
        pictureOwed_ = true;
        return {};
    }
    view.PlotMode = plotMode;
    plotter::PlotContext ctx(d_, view, sv_.report, sv_.esc);
    ctx.hooks = plotHooks;
    if (!ctx.hooks.showError) ctx.hooks.showError = [this](std::string_view t) { Message(t); };
    for (int m = 2; m <= 4; ++m) ctx.targets.byMode[static_cast<std::size_t>(m)] = outputTargets[static_cast<std::size_t>(m)];
    plotter::PlotOutcome out;
    auto plot = [&](plotter::PlotTarget* picture) {
        ctx.targets.byMode[kPlotPicture] = picture;
        out = plotter::PlotSheet(ctx, bandAFirst_, bandALast_, bandBFirst_, bandBLast_);
    };
    if (plotMode == kPlotPicture && paintPicture) paintPicture(plot);
    else plot(outputTargets[kPlotPicture]);
    view.PlotMode = kPlotPicture;
    // A stop of the window's own drawing is said here; an output command
    // that plotted through it says its own.
    if (plotMode <= kPlotPicture && (out.cancelled || !out.escStop.empty())) {
        Log(model::CancelText("Profile", (out.escStop.empty() ? std::string("in the sheet") : out.escStop) +
                                             ": the window shows the sheet in part until it draws it again"));
    }

    // The boxes show the first selected line, the one the edits change.
    ProfileView first = view;
    first.SelEnd = view.SelStart;
    plotter::FillEditorBoxes(d_, first);
    view.Text2 = first.Text2;
    view.Text3 = first.Text3;
    view.Text8d = first.Text8d;
    view.Label10 = first.Label10;
    view.DropControlsEnabled = first.DropControlsEnabled;
    // What the window follows when the records change elsewhere.
    shownFirst_ = Shown(LineAt(view.SelStart));
    shownLast_ = Shown(LineAt(view.SelEnd));
    shownStart_ = view.SelStart;
    shownEnd_ = view.SelEnd;
    filledSlope_ = view.Text2;
    filledCover_ = view.Text3;
    filledDrop_ = view.Text8d;
    CentreSpins();
    if (out.outputFailed) Message(out.failure.empty() ? "The profile output could not be written" : out.failure);
    if (!held) Changed();
    return out;
}

void ProfileController::HoldPicture(bool hold) {
    if (hold) {
        ++pictureHolds_;
        return;
    }
    if (pictureHolds_ == 0 || --pictureHolds_ > 0) return;
    const bool owed = pictureOwed_;
    pictureOwed_ = false;
    if (owed) RedrawProfile();
    else Changed();
}

void ProfileController::CentreSpins() {
    // The bars are relative: each redraw puts them back to their middle, so
    // a key never meets the end of a bar.
    for (SpinBar& b : spins_) b.value = b.start;
    slopeSpinValue_ = spins_[static_cast<std::size_t>(Spin::Slope)].value;
    coverSpinValue_ = spins_[static_cast<std::size_t>(Spin::Cover)].value;
    dropSpinValue_ = spins_[static_cast<std::size_t>(Spin::Drop)].value;
}

}  // namespace talvo::profile::editor
