#pragma once
// Every control of the control panel whose enabled state, text or choice the
// program keeps: the command buttons and the option and value boxes, with
// their captions, designed places (twips) and enabled state at start.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace talvo::app {

enum class Control {
    // Command buttons, in the panel's rows from the top.
    Start, Edit, Match, SetLateral, Mhname, ElvSet, Gelv, Region,
    ByLen, GetMh, SetArea,
    GetData, Project, Diameter, Sewer, Solve, View, Output, SetData,
    Asbuilt, Canal, SetDataBlock, TextWindow, SetPackage, ErrDisplay,
    PackageScan, SetLength, ColorReset, Latral, DataReset, Direct, Qsolve,
    Latname, UpdateDwg, DsBlock, OutToFile, OutputConfig, SetSheet,
    AsbuiltDia, Main, LargePipes, ColorZone, InvertColour, AsbuiltData,
    ExcelSync, DepthVelocity,
    // Boxes.
    SewerLayerBox, DiaSelectBox, ValueBox, DocumentBox, PackageBox,
    LatnameOptionBox, MhnameOptionBox, SystemBox, InvertBaseBox,
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::InvertBaseBox) + 1;

enum class ControlKind { Button, DropDown, DropDownList, TextBox };

struct ControlSpec {
    Control id;
    std::string_view name;      // the control's name on the panel ("Command10")
    std::string_view caption;   // button caption; empty for boxes
    int left, top, width, height;  // twips
    bool enabledAtStart;
    ControlKind kind;
    std::string_view tooltip;
};

// All controls, in the order of the enum.
std::span<const ControlSpec> ControlSpecs();
const ControlSpec& SpecOf(Control c);
constexpr std::size_t IndexOf(Control c) { return static_cast<std::size_t>(c); }
constexpr bool IsButton(Control c) { return c < Control::SewerLayerBox; }

// Items of the option lists, in the order the panel fills them.
inline constexpr std::array<std::string_view, 4> kSystemItems{
    "Conventional", "Simplified", "SDGS", "Water"};
inline constexpr std::array<std::string_view, 5> kDiaSelectItems{
    "Low+", "Low", "Medume", "Large", "Large+"};
inline constexpr std::array<std::string_view, 7> kLatnameItems{
    "Att10101", "Att01-01", "prefix-01", "L01", "Latno-101", "Latno-1010", "Latno-10101"};
inline constexpr std::array<std::string_view, 7> kMhnameItems{
    "End Att100", "Lat Att-01", "End-prefix", "Lat-prefix", "Latno-101", "Latno-1010", "Latno-10101"};

}  // namespace talvo::app
