#pragma once
// Typed reading and writing of one record's fields (group code values).
//
// Reading finds the first tag of the code in the record's own data.
// Writing replaces that tag's value in place; when the tag is absent it is
// inserted where AutoCAD writes it: each record type has a canonical order of
// its codes and subclass markers (100), and the new tag goes after the last
// tag that comes before it in that order. Tags the program does not model
// keep their places.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cad/cad_types.h"
#include "cad/dxf/drawing.h"
#include "cad/dxf/record.h"

namespace talvo::cad {

// Numbers in a form that reads back to the same double (shortest round trip).
std::string FormatReal(double value);
std::string FormatInt(long long value);
std::string FormatHandle(std::uint64_t handle);   // upper-case hexadecimal
std::optional<double> ParseReal(std::string_view text);        // blanks around allowed; finite only
std::optional<long long> ParseInt(std::string_view text);      // accepts "1.0" style reals too
std::string_view TrimBlanks(std::string_view text);

// Reading.
std::optional<double> FieldReal(const Record& r, int code);
double FieldReal(const Record& r, int code, double fallback);
std::optional<long long> FieldInt(const Record& r, int code);
long long FieldInt(const Record& r, int code, long long fallback);
std::optional<std::string_view> FieldText(const Record& r, int code);
// Point from code c (x), c+10 (y), c+20 (z); missing coordinates read 0.
// nullopt when the x tag is absent.
std::optional<Point3> FieldPoint(const Record& r, int code);
// The same over a record's tags split into scratch (TagList::Peek).
std::optional<Point3> FieldPoint(std::span<const Tag> tags, int code);

// Whether the record lies in paper space (group 67 is 1), read as FieldInt
// reads it. A record still as read is not split for it: the reader noted
// whether the group is there, or else its text is searched (walks over a
// whole drawing ask this of every entity).
bool InPaperSpace(const Record& r);

// Writing; the text is copied into the drawing's pool. A field that holds
// the value already (a number as read, in whatever form the file gave it)
// is left as it is: false then, so that the writer notes no change and a
// drawing written over with what it holds stays as saved.
bool SetFieldText(Drawing& d, Record& r, int code, std::string_view value);
bool SetFieldReal(Drawing& d, Record& r, int code, double value);
bool SetFieldInt(Drawing& d, Record& r, int code, long long value);
bool SetFieldPoint(Drawing& d, Record& r, int code, const Point3& p);
// Whether a tag held and one about to be written carry one value: the same
// code and text, or numbers of that code that read the same.
bool SameTagValue(const Tag& held, const Tag& written);
// Removes every tag of the code from the record's own data.
void RemoveField(Record& r, int code);

// Where a tag of this code goes when the record lacks it (index into tags).
std::size_t InsertPosition(const Record& r, int code);

}  // namespace talvo::cad
