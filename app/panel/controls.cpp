/*
 * Holds one fixed row for each control of the panel and hands the rows out by enum value. The
 * table is compiled in and does not change while the program runs. Lookup is plain indexing with
 * IndexOf, so a row's position has to equal its enum value. Two compile-time checks keep that
 * rule, one for the number of rows and one for their order, and a mismatch stops the build instead
 * of giving a control another one's caption or place.
 */
#include "app/panel/controls.h"

namespace talvo::app {
namespace {

using K = ControlKind;
using C = Control;

// The values fill ControlSpec by position: id, name, caption, left, top, width, height, enabled at
// start, kind, tooltip. The Start row thus puts a button 975 twips wide and 615 high at left 120,
// top 0, which is 65 by 41 pixels at 96 dpi, where a pixel is 15 twips. Button rows have to stay
// ahead of the box rows, because IsButton splits the enum at SewerLayerBox.
constexpr ControlSpec kSpecs[] = {
    {C::Start, "Command10", "Start", 120, 0, 975, 615, true, K::Button, ""},
    {C::Edit, "Command1", "Edit", 1120, 0, 735, 615, false, K::Button, ""},
    {C::Match, "Command2", "Match", 1920, 0, 735, 615, false, K::Button, ""},
    {C::SetLateral, "Command3", "Set-lateral", 2760, 0, 850, 350, false, K::Button, ""},
    {C::Mhname, "Command6", "Mhname", 3720, 0, 852, 350, false, K::Button, ""},
    {C::ElvSet, "Command5", "Elv-set", 4560, 0, 735, 615, false, K::Button, ""},
    {C::Gelv, "Command4", "Gelv", 5400, 0, 732, 615, false, K::Button, ""},
    {C::Region, "Command8", "Region", 6240, 0, 855, 350, false, K::Button, ""},
    {C::ByLen, "Command44", "By Len", 2760, 360, 840, 255, false, K::Button, ""},
    {C::GetMh, "Command33", "Get  Mh", 3700, 360, 852, 255, false, K::Button, ""},
    {C::SetArea, "Command37", "Set Area", 6240, 360, 855, 255, false, K::Button, ""},
    {C::GetData, "Command16", "Get Data", 120, 720, 855, 615, false, K::Button, ""},
    {C::Project, "Command11", "Project", 1080, 720, 855, 615, false, K::Button, ""},
    {C::Diameter, "Command15", "Diameter", 2040, 720, 855, 300, false, K::Button, ""},
    {C::Sewer, "Command14", "SEWER", 3000, 720, 855, 615, false, K::Button, ""},
    {C::Solve, "Command12", "Solve", 3960, 720, 1095, 615, false, K::Button, ""},
    {C::View, "Command13", "View", 5160, 720, 855, 615, false, K::Button, ""},
    {C::Output, "Command17", "Output", 6120, 720, 975, 615, false, K::Button, ""},
    {C::SetData, "Command18", "Set Data", 7200, 720, 1215, 300, false, K::Button, ""},
    {C::Asbuilt, "Command9", "Asbuilt", 11160, 840, 975, 255, true, K::Button, ""},
    {C::Canal, "Command51", "Canal", 2040, 1030, 852, 300, false, K::Button, ""},
    {C::SetDataBlock, "Command48", "SetDataBlock", 7200, 1080, 1212, 300, false, K::Button, ""},
    {C::TextWindow, "Command29", "Text Window", 11040, 1200, 1215, 315, true, K::Button, "Text Window"},
    {C::SetPackage, "Command27", "Set Package", 7080, 1440, 1335, 255, false, K::Button, ""},
    {C::ErrDisplay, "Command31", "Err-Display", 11040, 1545, 1215, 255, false, K::Button,
     "Error Display(Line/Circle)"},
    {C::PackageScan, "Command28", ">>", 7080, 1700, 375, 310, false, K::Button, ""},
    {C::SetLength, "Command30", "Set Length", 11040, 1815, 1215, 255, false, K::Button, ""},
    {C::ColorReset, "Command19", "Color Reset", 8520, 2040, 1200, 255, false, K::Button, ""},
    {C::Latral, "Command24", "Latral", 9750, 2040, 1212, 255, false, K::Button, ""},
    {C::DataReset, "Command32", "Data Reset", 11040, 2085, 1215, 255, false, K::Button, ""},
    {C::Direct, "Command20", "Direct", 8520, 2280, 1212, 255, false, K::Button, ""},
    {C::Qsolve, "Command22", "Qsolve", 9750, 2280, 1212, 255, false, K::Button, ""},
    {C::Latname, "Command23", "Latname", 12840, 2280, 855, 615, false, K::Button, ""},
    {C::UpdateDwg, "Command34", "Update DWG", 11040, 2370, 1215, 255, false, K::Button, ""},
    {C::DsBlock, "Command21", "DS Block", 8520, 2520, 1212, 255, false, K::Button, ""},
    {C::OutToFile, "Command25", "Out To file", 9750, 2544, 996, 255, false, K::Button, ""},
    {C::OutputConfig, "Command26", "..", 10716, 2544, 255, 255, true, K::Button, ""},
    {C::SetSheet, "Command35", "Set Sheet", 8640, 2880, 1000, 255, false, K::Button, ""},
    {C::AsbuiltDia, "Command42", "Asbuilt- dia", 9720, 3156, 1212, 255, true, K::Button, ""},
    {C::Main, "Command41", "Main", 8640, 3480, 615, 255, false, K::Button, ""},
    {C::LargePipes, "Command36", "C", 9240, 3480, 375, 255, false, K::Button, ""},
    {C::ColorZone, "Command45", "Color Zone", 9720, 3480, 1212, 255, false, K::Button, ""},
    {C::InvertColour, "Command40", " C INV", 8640, 3840, 615, 255, false, K::Button, ""},
    {C::AsbuiltData, "Command39", "Command39", 10200, 3840, 255, 195, true, K::Button, "As-built data"},
    {C::ExcelSync, "Command43", "Command43", 10440, 3840, 255, 195, true, K::Button, "Excel"},
    {C::DepthVelocity, "Command38", " Depth-Velocity", 8640, 4080, 1215, 255, true, K::Button, ""},

    {C::SewerLayerBox, "Combo4", "", 8520, 240, 1100, 288, true, K::DropDown, ""},
    {C::DiaSelectBox, "Combo1", "", 9720, 240, 1332, 288, true, K::DropDownList, ""},
    {C::ValueBox, "Text1", "", 8520, 840, 1092, 315, true, K::TextBox, ""},
    {C::DocumentBox, "Combo5", "", 9720, 840, 1284, 288, true, K::DropDown, ""},
    {C::PackageBox, "Combo2", "", 7440, 1700, 972, 288, false, K::DropDown, ""},
    {C::LatnameOptionBox, "Combo8", "", 8520, 1680, 1212, 288, true, K::DropDown, ""},
    {C::MhnameOptionBox, "Combo9", "", 9720, 1680, 1250, 288, true, K::DropDown, ""},
    {C::SystemBox, "Combo6", "", 7080, 2520, 1455, 288, false, K::DropDown, ""},
    {C::InvertBaseBox, "Text3", "", 9360, 3840, 495, 285, true, K::TextBox, ""},
};

// kControlCount is derived from InvertBaseBox, so that has to remain the last enumerator. A
// control added before it without a row here makes the two sizes differ and stops the build.
static_assert(std::size(kSpecs) == kControlCount);

constexpr bool SpecsInEnumOrder() {
    for (std::size_t i = 0; i < std::size(kSpecs); ++i)
        if (IndexOf(kSpecs[i].id) != i) return false;
    return true;
}
static_assert(SpecsInEnumOrder());

}  // namespace

// The span points at the static table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const ControlSpec> ControlSpecs() { return kSpecs; }
// Takes constant time and returns a reference into the static table, which callers may keep. The
// index is not checked here, so c has to be one of the declared enumerators.
const ControlSpec& SpecOf(Control c) { return kSpecs[IndexOf(c)]; }

}  // namespace talvo::app
