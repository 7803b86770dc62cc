#pragma once
// The drawing's text style table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/record.h"

namespace talvo::cad {

class CadDoc;

class TextStyleEntry {
public:
    TextStyleEntry() = default;
    TextStyleEntry(CadDoc* doc, Record* record) : doc_(doc), rec_(record) {}
    explicit operator bool() const { return rec_ != nullptr; }
    const Record* record() const { return rec_; }

    std::string Name() const;
    std::string FontFile() const;          // group 3, e.g. "romans.shx"
    void SetFontFile(std::string_view file);
    double Height() const;                 // fixed height, 0 = variable
    void SetHeight(double h);
    double Width() const;                  // width factor, 1 when absent
    void SetWidth(double f);

private:
    CadDoc* doc_ = nullptr;
    Record* rec_ = nullptr;
};

class TextStyleTable {
public:
    explicit TextStyleTable(CadDoc* doc) : doc_(doc) {}
    // The style of that name, or a new one (font "txt", width 1).
    TextStyleEntry Add(std::string_view name);
    TextStyleEntry Item(std::string_view name) const;     // throws KeyNotFound
    std::optional<TextStyleEntry> Find(std::string_view name) const;
    std::vector<TextStyleEntry> All() const;

private:
    CadDoc* doc_;
};

}  // namespace talvo::cad
