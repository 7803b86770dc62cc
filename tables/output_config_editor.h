#pragma once
// The output configuration window's rules: six column sets (Table1..Table5,
// Custom) of up to 20 catalogue fields each, the five-line divider and the
// lines per page, edited in lists and saved into the configuration file.
// The Qt window only shows this state.

#include <string>
#include <string_view>
#include <vector>

#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::tables {

class OutputConfigEditor {
public:
    OutputConfigEditor(model::ProjectData& data, cad::Prompter& prompter, cad::Reporter& reporter);

    // Load: headers, the offered fields, the sets re-read from the
    // configuration file (memory kept when it is missing; records that hold
    // no values take their defaults and are named in the log), Table1 shown.
    void Load();

    const std::vector<std::string>& Offered() const { return list1_; }
    const std::vector<std::string>& Columns() const { return list2_; }
    int Tab() const { return tab_; }                  // 1..6
    int Selected() const { return selected_; }        // in Columns(), -1 none
    void Select(int position) { selected_ = position >= 0 && position < static_cast<int>(list2_.size()) ? position : -1; }
    std::string LinesPerPageText;                     // the "Line per Page" box
    bool Divider = false;                             // "5 Line-Divider"

    // The tab strip: the set being left is stored first.
    void ChangeTab(int tab);
    // Stores the list into set `tab` (memory only); other values do nothing.
    void Update(int tab);
    void Add(int offeredIndex);   // "Add"
    void Remove();                // "Remove"
    void Up();                    // "Up"
    void Down();                  // "Down"
    void Default();               // "default"
    // "Apply": asks first; stores and writes the file. False when the user
    // said No or the file could not be written (memory then unchanged).
    bool Apply();

    static const std::vector<int>& BuiltIn(int tab);

private:
    void ShowSet();

    model::ProjectData& data_;
    cad::Prompter& prompter_;
    cad::Reporter& reporter_;
    model::ColumnCells headers_;
    std::vector<std::string> list1_;
    std::vector<std::string> list2_;
    int tab_ = 1;
    int selected_ = -1;
};

}  // namespace talvo::tables
