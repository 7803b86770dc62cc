// The plan picture as the window keeps it (made up to date from the one
// shown, at refreshes and at a running command's zooms) equals the picture
// a whole build makes, after each step of random sequences through every
// public way of changing a drawing, in model and paper space. A failure
// names the seed, the step's number and its name.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cad/tests/drawing_steps.h"
#include "test_support/window_picture.h"

namespace talvo::picture {
namespace {

// `filler`: lines drawn first, so that the picture is built in runs.
// `refresh`: the share of steps after which the window refreshes (else
// the changes of several steps pile up before it does).
void RunSequence(unsigned seed, int steps, int filler, double refresh) {
    cad::test::RandomDrawing drawing(seed, filler);
    cad::CadDoc& doc = drawing.doc();
    WindowPicture window;
    window.Refresh(doc);
    doc.SetViewListener([&] { window.FollowRunningCommand(doc); });
    drawing.watch = [&] {
        window.Refresh(doc);
        return window.Differs(doc);
    };
    std::mt19937 asking(seed * 7919u + 3);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::string fault = cad::test::RunSteps(
        drawing, seed, cad::test::SequenceSteps(steps), [&] {
            if (unit(asking) >= refresh) return std::string();
            window.Refresh(doc);
            return window.Differs(doc);
        });
    doc.SetViewListener({});
    EXPECT_EQ(fault, "");
    // The window made most pictures up to date rather than whole.
    EXPECT_GT(window.Updates(), window.WholeBuilds()) << "seed " << seed;
}

TEST(WindowPictureModel, SmallDrawings) {
    for (unsigned seed = 1; seed <= 3; ++seed) RunSequence(seed, 150, 0, 1);
}

TEST(WindowPictureModel, SmallDrawingsRefreshedNowAndThen) {
    for (unsigned seed = 4; seed <= 6; ++seed) RunSequence(seed, 250, 0, 0.3);
}

TEST(WindowPictureModel, DrawingsOfSeveralRuns) {
    for (unsigned seed = 7; seed <= 8; ++seed) RunSequence(seed, 100, 4500, 0.5);
}

}  // namespace
}  // namespace talvo::picture
