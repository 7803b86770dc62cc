/*
 * Edits the six column sets held in the shared ProjectData through a list of display lines, each
 * opening with its field number. Load fills the offered list and the shown one; Add, Remove, Up
 * and Down then change only the shown list. Update turns that list back into numbers in
 * OutputConfig, and runs when a tab is left and on Apply, which alone writes the file. Default
 * works the other way: it fills the slots and rebuilds the list from them.
 */
#include "tables/output_config_editor.h"

#include <cmath>
#include <exception>

#include "common/leading_number.h"
#include "model/config_file.h"
#include "model/field_catalogue.h"

namespace talvo::tables {

namespace {

bool Shown(int v) { return (v >= 1 && v <= 71) || (v >= 105 && v <= 120); }

}  // namespace

const std::vector<int>& OutputConfigEditor::BuiltIn(int tab) {
    static const std::vector<int> sets[6] = {
        {1, 2, 37, 38, 39, 40, 7, 5, 9, 54},
        {1, 2, 8, 6, 10, 15, 17, 20, 24, 27, 31, 32},
        {1, 2, 31, 32, 34, 35, 30, 17, 18, 27, 28, 19, 29},
        {106, 1, 2, 40, 37, 38, 41, 42, 39, 32, 31, 43, 44},
        {106, 1, 37, 41, 43, 31, 107, 108, 109, 110},
        {},
    };
    // Tabs 1 to 6 map to sets[0] to sets[5]; a number outside that range gets the empty last set
    // instead of an index past the array.
    return sets[tab >= 1 && tab <= 6 ? tab - 1 : 5];
}

OutputConfigEditor::OutputConfigEditor(model::ProjectData& data, cad::Prompter& prompter, cad::Reporter& reporter)
    : data_(data), prompter_(prompter), reporter_(reporter), headers_(model::MakeFieldCells()) {}

void OutputConfigEditor::Load() {
    headers_ = model::MakeFieldCells();
    list1_.clear();
    auto offer = [&](int from, int to) {
        for (int f = from; f <= to; ++f) {
            const auto& h = headers_[static_cast<std::size_t>(std::min(f, 120))];
            const bool has = f <= 100;
            list1_.push_back(std::to_string(f) + " - " + (has ? h.Head1.Blanked() : std::string(9, ' ')) + " " +
                             (has ? h.Head2.Blanked() : std::string(9, ' ')));
        }
    };
    offer(1, 59);
    offer(68, 72);
    offer(105, 111);
    try {
        const std::string replaced = model::ReadColumnSets(data_.ConfigPath, data_.OutputConfig);
        if (!replaced.empty()) reporter_.LogMessage(replaced);
    } catch (const std::exception& e) {
        // A failed read is only reported; loading goes on with the sets that OutputConfig holds.
        prompter_.Message(e.what());
    }
    LinesPerPageText = std::to_string(data_.OutputConfig.LinesPerPage());
    Divider = data_.OutputConfig.DividerFlag() == 1;
    tab_ = 1;
    ShowSet();
}

void OutputConfigEditor::ShowSet() {
    list2_.clear();
    for (int i = 1; i <= 20; ++i) {
        const int v = std::abs(static_cast<int>(data_.OutputConfig.At(tab_ - 1, i)));
        // Slots that fail the test are passed over, so gaps close: 1, 0, -5 shows as two lines,
        // and the next Update stores 1, 5, 0.
        if (!Shown(v)) continue;
        const auto& h = headers_[static_cast<std::size_t>(v)];
        const bool has = v <= 100;
        list2_.push_back(std::to_string(v) + "-" + (has ? h.Head1.Blanked() : std::string(9, ' ')) +
                         (has ? h.Head2.Blanked() : std::string(9, ' ')));
    }
    selected_ = -1;
}

void OutputConfigEditor::ChangeTab(int tab) {
    if (tab < 1 || tab > 6 || tab == tab_) return;
    // Must come before tab_ changes: list2_ still holds the old tab's columns, and ShowSet
    // discards them.
    Update(tab_);
    tab_ = tab;
    ShowSet();
}

void OutputConfigEditor::Update(int tab) {
    if (tab < 1 || tab > 6) return;
    for (int p = 0; p < 20; ++p) {
        std::int16_t& slot = data_.OutputConfig.At(tab - 1, p + 1);
        // Cleared first, so slots past the end of the list, and lines whose number is not
        // accepted, end as 0.
        slot = 0;
        const std::string text = p < static_cast<int>(list2_.size()) ? list2_[static_cast<std::size_t>(p)] : "";
        const double v = common::ReadLeadingNumber(text);
        if ((v >= 106 && v <= 120) || (v > 0 && v < 72)) slot = static_cast<std::int16_t>(v);
    }
}

void OutputConfigEditor::Add(int offeredIndex) {
    if (offeredIndex < 0 || offeredIndex >= static_cast<int>(list1_.size())) return;
    if (list2_.size() >= 20) {
        prompter_.Message("Max Item=20");
        return;
    }
    list2_.push_back(list1_[static_cast<std::size_t>(offeredIndex)]);
}

void OutputConfigEditor::Remove() {
    const int p = selected_;
    if (p < 0 || p >= static_cast<int>(list2_.size())) return;
    list2_.erase(list2_.begin() + p);
    // The selection keeps its place, now on the following line. Removing the last of three (p = 2)
    // selects 1; removing a sole line gives -1, none.
    selected_ = p < static_cast<int>(list2_.size()) ? p : static_cast<int>(list2_.size()) - 1;
}

void OutputConfigEditor::Up() {
    if (selected_ <= 0 || selected_ >= static_cast<int>(list2_.size())) return;
    std::swap(list2_[static_cast<std::size_t>(selected_ - 1)], list2_[static_cast<std::size_t>(selected_)]);
    --selected_;
}

void OutputConfigEditor::Down() {
    if (selected_ < 0 || selected_ >= static_cast<int>(list2_.size()) - 1) return;
    std::swap(list2_[static_cast<std::size_t>(selected_)], list2_[static_cast<std::size_t>(selected_ + 1)]);
    ++selected_;
}

void OutputConfigEditor::Default() {
    const std::vector<int>& set = BuiltIn(tab_);
    for (std::size_t i = 0; i < set.size(); ++i)
        data_.OutputConfig.At(tab_ - 1, static_cast<int>(i) + 1) = static_cast<std::int16_t>(set[i]);
    ShowSet();
}

bool OutputConfigEditor::Apply() {
    if (prompter_.Message(" Are You Sure ?", cad::Buttons::YesNo, cad::Answer::No) != cad::Answer::Yes) return false;
    // Taken before Update, so a failed write undoes this call's changes; tabs stored earlier by
    // ChangeTab stay as stored.
    const model::OutputConfig before = data_.OutputConfig;
    Update(tab_);
    data_.OutputConfig.DividerFlag() = Divider ? 1 : 0;
    const double lines = common::ReadLeadingNumber(LinesPerPageText);
    // The upper limit is what int16_t holds. A fraction is cut, so 60.7 gives 60; a number outside
    // the limits leaves the old value without a message.
    if (lines > 10 && lines <= 32767) data_.OutputConfig.LinesPerPage() = static_cast<std::int16_t>(lines);
    try {
        // Thrown inside the try so that a missing path takes the same restore and message as a
        // failed write.
        if (data_.ConfigPath.empty()) throw std::runtime_error("No configuration file is named");
        model::ConfigFile(data_.ConfigPath).WriteOutputConfig(data_.OutputConfig);
    } catch (const std::exception& e) {
        data_.OutputConfig = before;
        prompter_.Message(std::string("The output configuration was not saved: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace talvo::tables
