#pragma once
// Extended entity data (XData) and XRecord data as two parallel lists:
// group codes and values, the form the commands read and write.
//
// An XData group runs from its (1001, application) tag to the next 1001 or
// the end of the record; element 0 of the lists is the application name.
// Application names compare without regard to case.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"
#include "cad/dxf/record.h"

namespace talvo::cad {

class CadDoc;

// One value of an XData item or XRecord entry. Empty stands for an item
// written without a value: it is stored so that a real reads back as 0 and a
// text as empty. Handles (1005, 320..369, ...) and binary chunks (1004,
// 310..319) are kept as their text.
class XValue {
public:
    using Storage = std::variant<std::monostate, std::string, double, std::int16_t, std::int32_t, Point3>;

    XValue() = default;
    XValue(std::string text) : v_(std::move(text)) {}
    XValue(std::string_view text) : v_(std::string(text)) {}
    XValue(const char* text) : v_(std::string(text)) {}
    XValue(double real) : v_(real) {}
    XValue(std::int16_t i) : v_(i) {}
    XValue(std::int32_t i) : v_(i) {}
    XValue(Point3 p) : v_(p) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsText() const { return std::holds_alternative<std::string>(v_); }
    bool IsReal() const { return std::holds_alternative<double>(v_); }
    bool IsInt() const { return std::holds_alternative<std::int16_t>(v_) || std::holds_alternative<std::int32_t>(v_); }
    bool IsPoint() const { return std::holds_alternative<Point3>(v_); }

    // The value as text: numbers in their shortest exact form, a point as
    // "x,y,z", empty as "".
    std::string ToText() const;
    // The value as a number: reals and integers as they are, empty as 0, a
    // text when it is a plain number; nullopt for other texts and points.
    std::optional<double> ToNumber() const;
    // Like ToNumber, but throws TypeMismatch where that gives nullopt.
    double AsReal() const;
    const std::string& AsText() const;       // throws TypeMismatch unless IsText
    Point3 AsPoint() const;                  // throws TypeMismatch unless IsPoint

    const Storage& storage() const { return v_; }
    friend bool operator==(const XValue&, const XValue&) = default;

private:
    Storage v_;
};

// Two parallel lists. Empty (both lists empty) when there is no data.
struct XDataList {
    std::vector<int> codes;
    std::vector<XValue> values;

    bool Empty() const { return codes.empty(); }
    std::size_t Size() const { return codes.size(); }
};

// XData group of one application on a record, or an empty list.
XDataList ReadXData(const Record& r, std::string_view application);
// The same into `out`, whose lists keep their room (a reader of many records).
void ReadXData(const Record& r, std::string_view application, XDataList& out);
// Read-only access to one application's group straight over the record's
// tags, for readers that walk many records: nothing is copied and a number
// is parsed only when asked for. Item k is element k of ReadXData's lists
// (0 is the application name; a point's x, y and z tags are one item).
// Valid while the record's tags stay as they are.
class XDataView {
public:
    XDataView() = default;   // no group
    XDataView(const Record& r, std::string_view application);

    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }

    // Item k (k < Size(), else std::out_of_range).
    int Code(std::size_t k) const { return tags_[TagIndex(k)].code; }
    bool IsPoint(std::size_t k) const { return IsPointCode(Code(k)); }
    // ReadXData keeps the item as text: texts, handles and binary chunks,
    // and number items whose digits read as no finite number.
    bool IsText(std::size_t k) const;
    // The item as the drawing stores it (item 0 trimmed), with no
    // conversion: a number's digits as written, a point's x.
    std::string_view Text(std::size_t k) const;
    // What ReadXData's value gives for ToNumber(): a real or integer item
    // as ReadXData reads it, a text when ParseReal reads it, nullopt for
    // other texts, points, and real or integer items whose digits read as
    // no finite number ("nan", "1e999", "12abc").
    std::optional<double> Number(std::size_t k) const;
    // ReadXData's value of the item.
    XValue Value(std::size_t k) const;

private:
    friend void FindXData(std::span<const Tag>, std::span<const std::string_view>, std::span<XDataView>);
    XDataView(const Tag* group, std::size_t tagCount);
    static bool IsPointCode(int code) { return code >= 1010 && code <= 1013; }
    std::size_t TagIndex(std::size_t k) const {
        return k < size_ && !hasPoints_ ? k : WalkToItem(k);   // without points, item k is tag k
    }
    std::size_t WalkToItem(std::size_t k) const;

    const Tag* tags_ = nullptr;   // (1001, name) and the rest of the group
    std::uint32_t tagCount_ = 0;
    std::uint32_t size_ = 0;
    bool hasPoints_ = false;      // items are no longer one tag each
};

// The groups of several applications in one pass over the record:
// views[i] is XDataView(r, applications[i]). The spans have equal length.
void FindXData(const Record& r, std::span<const std::string_view> applications, std::span<XDataView> views);
// The same over a record's tags split into scratch (TagList::Peek), so that
// a reader of many records splits none of them for good; the views are
// valid while the scratch is.
void FindXData(std::span<const Tag> tags, std::span<const std::string_view> applications, std::span<XDataView> views);

// Names of the applications whose groups the record carries, in order.
std::vector<std::string> XDataApplications(const Record& r);
// Replaces the group of the application named by element 0 (code 1001) or
// appends it after the other groups; other applications' groups stay where
// they are. Makes sure the drawing's APPID table has an entry for the
// application. Throws InvalidInput when the lists differ in length, element
// 0 is not (1001, name), a code is not an XData code (1000..1071), or a
// value does not fit its code. False when the record held these values in
// that group already and no application was registered: nothing changed.
bool WriteXData(Drawing& d, Record& r, const XDataList& data);
// Removes the application's group; false when there was none.
bool RemoveXData(Record& r, std::string_view application);

// A group made ready once and written onto many records (the mark a
// command puts on everything it draws, a record's data rewritten line after
// line): Assign checks the lists, turns them into tags and registers the
// application as WriteXData does; WriteTo then only copies the tags, so
// Assign followed by WriteTo(r) leaves r as WriteXData(d, r, data) would.
// An application the drawing gains is noted as a change of the document.
// An object reused for one drawing registers each application name once:
// keep it no longer than one command, while nothing else edits the APPID
// table.
class XDataGroup {
public:
    XDataGroup() = default;
    XDataGroup(CadDoc& doc, const XDataList& data) { Assign(doc, data); }

    // Throws InvalidInput as WriteXData does; the object is then empty.
    void Assign(CadDoc& doc, const XDataList& data);
    // Throws as Assign would and registers the application as Assign does,
    // for data written elsewhere later: nothing is made ready, the group
    // stays as it was.
    void Check(CadDoc& doc, const XDataList& data);
    // Replaces the record's group of the application or appends it; false
    // when it held these values already.
    bool WriteTo(Record& r) const;
    // Writes data that changes from record to record, as WriteXData(d, r,
    // data) would, but registers the application as Assign does (once per
    // name). Throws as WriteXData does, with r left as it was. Leaves the
    // object empty, its room and registration kept. False as WriteXData.
    bool Write(Drawing& d, Record& r, const XDataList& data);
    bool Empty() const { return tags_.empty(); }
    // The tags WriteTo appends to a record without the group.
    std::span<const Tag> Tags() const { return tags_; }
    // What decides the shape of a packed record that ends with the group
    // (see EntityBatch): its codes and application names; empty while the
    // group is.
    std::string_view ShapeKey() const { return shapeKey_; }

private:
    // The checked tags of the group, under the registered name; the shape
    // key cleared. Throws as Assign does, leaving no tags. `doc`, when
    // given, holds `d` and is told of an application added.
    void Prepare(Drawing& d, const XDataList& data, CadDoc* doc = nullptr);
    void Register(Drawing& d, std::string_view app);
    // The same for the document's records, noting an application added.
    void Register(CadDoc& doc, std::string_view app);

    std::vector<Tag> tags_;          // (1001, registered name) and the items
    std::string shapeKey_;
    const Drawing* drawing_ = nullptr;
    std::string asked_;              // the name last registered, as given
    std::string_view registered_;    // its spelling in the APPID table, kept by the drawing
};

// Data tags of an XRecord (after its 100 AcDbXrecord and 280 marker) as two
// lists; points (10..18 with their y and z tags) become one Point3 entry.
XDataList ReadXRecordData(const Record& xrecord);
// Replaces the data tags. Throws InvalidInput on lists of different length
// or a value that does not fit its code.
void WriteXRecordData(Drawing& d, Record& xrecord, const XDataList& data);

// Makes sure the APPID table holds the application; returns its entry.
Record& EnsureAppId(Drawing& d, std::string_view application);

}  // namespace talvo::cad
