#pragma once
// Small helpers of drawing access the capture commands share: the link data
// items as numbers and a journal that puts touched entities back when a
// command must not leave its work half done. Named selections are
// model/command_helpers.h's, shared with the other drawing commands.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/cad_doc.h"
#include "cad/entities/line.h"
#include "cad/xdata.h"
#include "model/command_helpers.h"

namespace talvo::capture {

// Item k of a list as a whole number (halves to even); 0 when the item is
// missing, empty or not a number, or does not fit 32 bits.
std::int32_t ItemInt(const cad::XDataList& list, int k);
std::string ItemString(const cad::XDataList& list, int k);
// The same read straight from an entity's group, for passes that want one
// or two items of every line and need not copy the whole list.
std::int32_t ItemInt(const cad::XDataView& group, int k);
std::string ItemString(const cad::XDataView& group, int k);
inline cad::XDataView GroupOf(const cad::Entity& e, std::string_view application) {
    return cad::XDataView(*e.record(), application);
}
// Sets item k, keeping its group code where the value fits it: a number
// under a text code is written as its text; a text under a number code
// takes the text code. Missing items up to k are added.
void SetItemNumber(cad::XDataList& list, int k, double value);
// Item k of the group is already what SetItemNumber(list, k, value) leaves
// in the group's list.
bool ItemHolds(const cad::XDataView& group, int k, double value);
void SetItemText(cad::XDataList& list, int k, const std::string& value);

// The link data ("DOR") Edit gives a line: item 1 its number, items 2 to 7
// and 9 zero, items 8 and 10 the text "0".
cad::XDataList DefaultLinkXData(std::int64_t number);

// Edit's default design and link data, made once and given each line's
// number in turn: they differ only in item 1.
class DefaultData {
public:
    DefaultData();
    const cad::XDataList& Design(std::int64_t number);   // model::DefaultLineXData
    const cad::XDataList& Link(std::int64_t number);     // DefaultLinkXData

private:
    cad::XDataList design_, link_;
};

inline cad::SelectionFilter LinesOn(std::string_view layer) { return model::TypeOn("LINE", layer); }

// The lines of a network through given points, as a crossing selection of
// each point with LinesOn(layer) finds them and in its order, but looked up
// among the lines in hand: a few points need not bring the drawing's index
// up to date after a command that added thousands of entities. The lines
// must be live, in drawing order, and unchanged while the object is used.
class LinesThroughPoint {
public:
    // `lines` by position, [0] unused.
    LinesThroughPoint(cad::CadDoc& doc, const std::vector<cad::Line>& lines, std::string_view layer);
    // The lines on the layer that touch p, or pass within `reach` of it in
    // x and y, in drawing order. A layer name with wildcards, or a point
    // that is not a number, takes the selection (named setName) itself.
    std::vector<cad::Entity> At(const cad::Point3& p, std::string_view setName, double reach = 0);

private:
    cad::CadDoc& doc_;
    const std::vector<cad::Line>& lines_;
    std::string layer_;
    bool plainName_;
    std::vector<cad::Box3> boxes_;   // by position; filled at the first look-up
};

// Keeps the state of every entity before its first change and the entities
// made since; Rollback puts the drawing's entities back as they were.
class DrawingJournal {
public:
    explicit DrawingJournal(cad::CadDoc& doc) : doc_(doc) {}
    void Keep(const cad::Entity& e);
    void Created(const cad::Entity& e);
    void Rollback();
    void Forget();

private:
    cad::CadDoc& doc_;
    std::unordered_map<const cad::Record*, cad::Record> saved_;
    std::vector<const cad::Record*> order_;
    std::unordered_set<const cad::Record*> created_;
};

}  // namespace talvo::capture
