#pragma once
// The program's data in the drawing: the design data of a network line
// ("talvo"), the link data Match leaves ("DOR"), the package ("PACKAGE"),
// a diameter-table row ("Diameter"), a canal-table row ("canal") and the
// project marker's seven groups. Item k of a group is element k of the
// lists; element 0 is the application name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/xdata.h"
#include "model/records.h"

namespace talvo::model {

inline constexpr std::string_view kLineApp = "talvo";
inline constexpr std::string_view kLinkApp = "DOR";
inline constexpr std::string_view kPackageApp = "PACKAGE";
inline constexpr std::string_view kDiameterApp = "Diameter";
inline constexpr std::string_view kCanalApp = "canal";
inline constexpr std::string_view kTableLayer = "BRIMA";   // tables and project marker
inline constexpr std::string_view kMarkerText = "BRIMA";

inline constexpr int kTextCode = 1000;
inline constexpr int kRealCode = 1040;
inline constexpr int kLineXDataItems = 16;

// A drawing-data value that cannot be read as the loader needs it.
class DataFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Item k of a group; DataFormatError naming `what` when the group is
// missing or shorter.
const cad::XValue& Item(const cad::XDataList& group, int k, std::string_view what);
// The general conversion to text: texts as they stand, numbers in their
// plain form ("0.25", "15"), an item without value as "".
std::string ItemText(const cad::XValue& v);
// The item as a number: numbers as they are, a text that is a plain number
// (blanks around it allowed), a blank text or an item without value as 0.
// Any other text is a DataFormatError naming `what`.
double ItemNumber(const cad::XValue& v, std::string_view what);
// Item k of the group as a number: Item() and ItemNumber() together.
double ItemNumber(const cad::XDataList& group, int k, std::string_view what);

// The same readings straight from a view of the group, for the loader's
// walk over every line: same values, same errors, nothing copied.
double ItemNumber(const cad::XDataView& group, int k, std::string_view what);
// The item's text: a view into the drawing for a text item; a number or a
// point is formatted into `buffer`.
std::string_view ItemText(const cad::XDataView& group, int k, std::string_view what, std::string& buffer);

// A new group: element 0 (1001, app) and nothing else.
cad::XDataList XDataGroup(std::string_view app);
// Appends one item under `code`.
void AddItem(cad::XDataList& group, int code, cad::XValue value);

// "talvo": true for the items stored as text (1, 2, 8, 15, 16).
bool IsLineTextItem(int item);

// Item 17 of "talvo", after the sixteen of the line data: on a line whose
// levels the design placed (an existing line typed without them), the
// upstream invert it placed. The levels read as placed only while item 14
// still holds that level, so a drawing without the item, or one whose item
// 14 was written since by anything else, reads them as typed, as before.
// A line without a level (item 14 is 0) has none placed: the design places
// it anew whatever item 17 holds.
inline constexpr int kPlacedLevelItem = 17;
// Item 17 from the record: written while its levels are placed, removed
// (left blank where later items follow it) once they are typed.
void WritePlacedLevel(cad::XDataList& group, const SewerLine& line);
// Item 17 as a line without placed levels has it: removed, or blank where
// later items follow it.
void ClearPlacedLevel(cad::XDataList& group);
// Item 18 of "talvo": the time of concentration (min) a design gave the
// line, 0 where none did. A check keeps a design's times; a load would lose
// them, and working them out again need not find them, for a design's time
// follows the velocity its last pass assumed. A drawing without the item
// reads 0, and a check works that line's time out.
inline constexpr int kDesignTimeItem = 18;
// Item 19: the print of the network upstream of the line that the time of
// item 18 was worked out for (SewerLine::TimeNetwork), a whole number. A
// check uses a stored time only while the network above the line still
// gives that print; a drawing without the item (written before it) loads
// as ever, and a check works out the times it cannot confirm.
inline constexpr int kDesignNetworkItem = 19;
// Items 18 and 19 written (item 17 left blank where it is missing); no
// network where there is no time.
void WriteDesignTime(cad::XDataList& group, float time, std::uint32_t network);
// The group the Edit command gives a new line: item 1 "*" and its
// position, every other item 0 (texts "0").
cad::XDataList DefaultLineXData(std::int64_t position);
// The record a load gives a line carrying DefaultLineXData, its manhole
// names blank: the lateral name, status and conduit "0", every number 0.
// Lines that come from no drawing (an import) start from it, so that they
// read as a fresh drawn line does and no text of theirs holds the NULs of
// a record never written.
SewerLine DefaultLineRecord();
// Items of a line record into a whole group (item 12 from SlopeIn).
cad::XDataList LineXDataFromRecord(const SewerLine& line);
// Fills the record fields the loader takes from "talvo" (texts cut to their
// widths, numbers to single; Status as stored, not upper-cased),
// LevelsPlaced from item 17, CT from item 18 and TimeNetwork from item 19.
// Item 12 goes to SlopeIn only when `withSlopeIn`.
void ReadLineXData(const cad::XDataList& group, SewerLine& line, bool withSlopeIn);
void ReadLineXData(const cad::XDataView& group, SewerLine& line, bool withSlopeIn);

// "Diameter": the ten reals of a row, in the drawing's order.
cad::XDataList DiameterXData(const DiaRow& row);
// Items 1..10 into a row, Factor corrected to 1 outside 1..5.
DiaRow DiaRowFromXData(const cad::XDataList& group, DiaRow row = {});
// "canal": items 1..8 from the row, then 9 and 10 (2 and 1).
cad::XDataList CanalXData(const CanalRow& row);
// Items 1..8 into `row`; the other fields keep their values.
CanalRow CanalRowFromXData(const cad::XDataList& group, CanalRow row);

// The project marker's seven groups, twelve items each, as a new drawing
// receives them: items without a setting written without a value, items 8
// and 9 of "curve1", "curve2", "Title" and "Sheetindex" repeating B2 and C2
// of Rain2.
std::vector<cad::XDataList> ProjectXDataGroups(const ProjectSettings& s);

}  // namespace talvo::model
