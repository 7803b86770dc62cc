// The panel's buttons reach the plan tools with the panel's own values:
// the Value box for Set Length, the box beside " C INV" for the base level.

#include <map>

#include <gtest/gtest.h>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "plan/tools/tests/tool_fixture.h"

namespace talvo::plan {
namespace {

using app::Control;
using testing::ToolBench;

TEST(PanelButtons, ClicksRunThePlanToolsWithThePanelsValues) {
    ToolBench b;
    app::Session s(b.app, b.reporter, b.prompter, b.esc);
    app::BindCommands(s);
    s.doc = b.doc;
    s.panel.ApplyStartEnabling();
    s.panel.ApplySolveCompleted();
    s.panel.SetText(Control::SewerLayerBox, "SEWER");
    cad::Line l = b.Net({0, 0, 0}, {30, 0, 0}, 1);
    ToolBench::SetDesign(l, 14, 112);

    s.panel.SetText(Control::ValueBox, ">20");
    s.Click(Control::SetLength);
    EXPECT_EQ(b.Texts("out-text"), (std::vector<std::string>{"30"}));
    EXPECT_EQ(b.Markers(), (std::map<int, int>{{8, 1}}));

    s.panel.SetText(Control::InvertBaseBox, "100");
    s.Click(Control::InvertColour);
    EXPECT_EQ(l.Color(), 5);   // 112 lies between b + 10 and b + 15
    for (Control c : {Control::SetSheet, Control::ColorReset, Control::ErrDisplay, Control::GetMh,
                      Control::UpdateDwg, Control::DepthVelocity, Control::AsbuiltData, Control::AsbuiltDia,
                      Control::LargePipes, Control::Main, Control::ColorZone, Control::DataReset})
        EXPECT_TRUE(s.commands.others.count(c)) << static_cast<int>(c);
    for (const std::string& line : b.reporter.logLines) EXPECT_EQ(line.find("not built yet"), std::string::npos) << line;

    // Before Start binds a drawing, a start-up button says so, and names
    // the drawing that is open but not bound.
    s.doc = nullptr;
    s.Click(Control::DepthVelocity);
    EXPECT_EQ(b.prompter.MessageTexts().back(), "No drawing is bound: press Start to work on " + b.doc->Name());
}

}  // namespace
}  // namespace talvo::plan
