// Which panel buttons may change the records, decided for every button: a
// button that does moves their revision on, so that every open window shows
// the records as the command left them. A new button fails here until it is
// given its row.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/tests/sample_session.h"
#include "model/records_watch.h"

namespace talvo::app {
namespace {

using C = Control;

TEST(RecordsButtons, EveryButtonSaysWhetherItMayChangeTheRecords) {
    // false: the button only shows (a table it fills itself, a window, a
    // report, the log).
    const std::map<C, bool> mayChange = {
        {C::Start, true},         {C::Edit, true},          {C::Match, true},        {C::SetLateral, true},
        {C::Mhname, true},        {C::ElvSet, true},        {C::Gelv, true},         {C::Region, true},
        {C::ByLen, true},         {C::GetMh, true},         {C::SetArea, true},      {C::GetData, true},
        {C::Project, true},       {C::Diameter, true},      {C::Sewer, false},       {C::Solve, true},
        {C::View, true},          {C::Output, false},       {C::SetData, true},      {C::Asbuilt, false},
        {C::Canal, true},         {C::SetDataBlock, true},  {C::TextWindow, false},  {C::SetPackage, true},
        {C::ErrDisplay, true},    {C::PackageScan, true},   {C::SetLength, true},    {C::ColorReset, true},
        {C::Latral, true},        {C::DataReset, true},     {C::Direct, true},       {C::Qsolve, true},
        {C::Latname, true},       {C::UpdateDwg, true},     {C::DsBlock, true},      {C::OutToFile, false},
        {C::OutputConfig, false}, {C::SetSheet, true},      {C::AsbuiltDia, true},   {C::Main, true},
        {C::LargePipes, true},    {C::ColorZone, true},     {C::InvertColour, true}, {C::AsbuiltData, true},
        {C::ExcelSync, false},    {C::DepthVelocity, true},
    };
    for (const ControlSpec& spec : ControlSpecs()) {
        if (!IsButton(spec.id)) continue;
        const auto row = mayChange.find(spec.id);
        ASSERT_NE(row, mayChange.end()) << spec.name << " \"" << spec.caption << "\" has no row: decide it";
        EXPECT_EQ(ChangesRecords(spec.id), row->second) << spec.name << " \"" << spec.caption << "\"";
    }
}

struct CountedView : model::RecordsView {
    void ShowRecordsAsTheyAre() override { ++told; }
    const model::RecordsWriter* Writer() const override { return nullptr; }
    int told = 0;
};

// Diameter and Canal take their tables from the drawing again: an open
// window is told, and shows what the drawing holds. SEWER only shows.
TEST(RecordsButtons, DiameterAndCanalReloadTheirTablesUnderTheOpenWindows) {
    testing::SampleSession sample("records-buttons");
    Session& s = sample.s;
    for (C c : {C::Start, C::Edit, C::Match, C::GetData}) s.Click(c);
    ASSERT_GT(s.data.DiaCount, 0);
    ASSERT_GT(s.data.CanalCount, 0);
    CountedView open;
    model::RecordsWatch watch(s.data, [&] { return std::vector<model::RecordsView*>{&open}; });
    struct Case {
        C button;
        std::function<float&()> value;   // a value the button reloads, or none
    };
    const Case cases[] = {
        {C::Diameter, [&]() -> float& { return s.data.DiaTable[1].Dia; }},
        {C::Canal, [&]() -> float& { return s.data.CanalTable[1].BedWidth; }},
        {C::Sewer, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandName(c.button));
        float drawn = 0;
        if (c.value) {
            drawn = c.value();
            c.value() = drawn + 1;   // changed in memory only
        }
        open.told = 0;
        s.Click(c.button);
        watch.Look();
        EXPECT_EQ(open.told, c.value ? 1 : 0);
        if (c.value) EXPECT_EQ(c.value(), drawn);
    }
}

}  // namespace
}  // namespace talvo::app
