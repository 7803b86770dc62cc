#pragma once
// Named dictionaries of the drawing (entries of the named object
// dictionary) and the XRecords they hold. Dictionary names and keys compare
// without regard to case. R12 drawings have no OBJECTS section: every
// operation here throws NotSupportedByRelease on them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/record.h"
#include "cad/xdata.h"

namespace talvo::cad {

class CadDoc;

class XRecord {
public:
    XRecord() = default;
    XRecord(CadDoc* doc, Record* record) : doc_(doc), rec_(record) {}
    explicit operator bool() const { return rec_ != nullptr; }
    const Record* record() const { return rec_; }

    std::string Name() const;     // its key in the owning dictionary
    // Two parallel lists; empty lists when the XRecord holds no data.
    XDataList GetXRecordData() const;
    void SetXRecordData(const std::vector<int>& codes, const std::vector<XValue>& values);
    void SetXRecordData(const XDataList& data);

private:
    CadDoc* doc_ = nullptr;
    Record* rec_ = nullptr;
};

class Dictionary {
public:
    Dictionary() = default;
    Dictionary(CadDoc* doc, Record* record) : doc_(doc), rec_(record) {}
    explicit operator bool() const { return rec_ != nullptr; }
    const Record* record() const { return rec_; }

    std::string Name() const;
    // The XRecord under the key, made empty when missing.
    XRecord AddXRecord(std::string_view key);
    // Throws KeyNotFound when the key is missing or names no XRecord.
    XRecord Item(std::string_view key) const;
    std::optional<XRecord> Find(std::string_view key) const;
    std::vector<std::string> Keys() const;
    std::size_t Count() const;
    // Removes the entry and erases its XRecord; false when missing.
    bool Remove(std::string_view key);

private:
    friend class DictionaryTable;
    CadDoc* doc_ = nullptr;
    Record* rec_ = nullptr;
};

class DictionaryTable {
public:
    explicit DictionaryTable(CadDoc* doc) : doc_(doc) {}
    // Throws KeyNotFound when the named object dictionary has no such entry
    // or the entry is not a dictionary.
    Dictionary Item(std::string_view name) const;
    std::optional<Dictionary> Find(std::string_view name) const;
    // The existing dictionary of that name, or a new one.
    Dictionary Add(std::string_view name);
    // The named object dictionary itself.
    Dictionary Root() const;
    std::vector<std::string> Names() const;

private:
    CadDoc* doc_;
};

}  // namespace talvo::cad
