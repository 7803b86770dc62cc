// The panel's buttons of the plan annotation reach their commands: a
// session over a small designed drawing, each button clicked once.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad.h"
#include "plan/annotation/tests/annotation_fixture.h"

namespace talvo::annotation {
namespace {

TEST(AnnotationButtons, EachButtonRunsItsCommand) {
    testing::Net net;
    // One line from (0, 0) to (30, 0), falling from 100 to 99, is the whole network, which is why
    // the DS Block case expects a count of 1.
    net.AddLine({0, 0, 100}, {30, 0, 99}, "MH1", "OUT");
    app::Session session(net.app, net.reporter, net.prompter, net.esc);
    app::BindCommands(session);
    session.doc = net.doc;
    session.data = net.data;
    session.panel.SetText(app::Control::SewerLayerBox, "SEWER");
    // The DS Block case reports this 256 back as the colour it matched, so the two must change
    // together.
    session.panel.SetText(app::Control::ValueBox, "256");

    struct Case {
        app::Control button;
        const char* logged;
    };
    // The cases share one session and drawing, so whatever a click leaves behind is there for the
    // next.
    for (const Case& c : {Case{app::Control::SetData, "Set data..."}, Case{app::Control::Direct, "Dirrect..."},
                          Case{app::Control::DsBlock, "1 Sewer Line With Color = 256 Found\r\nDS Block..."},
                          Case{app::Control::SetDataBlock, "Set Data Block..."},
                          Case{app::Control::Latname,
                               "Latname: the block Latblock is now defined; insert it where a lateral takes its name"}}) {
        session.Click(c.button);
        // Only the newest log entry is compared, so the DS Block count and caption must arrive as
        // one entry joined by a line break.
        EXPECT_EQ(net.reporter.logLines.back(), c.logged);
    }
    // Counted after all five clicks, so a second insert from any of them fails here.
    EXPECT_EQ(net.Inserts("SW-Out").size(), 1u);
    EXPECT_EQ(net.Inserts("swd").size(), 1u);
}

}  // namespace
}  // namespace talvo::annotation
