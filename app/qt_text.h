#pragma once
// The program's texts are UTF-8 std::strings; Qt wants QString.

#include <QString>
#include <string_view>

namespace talvo::app {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace talvo::app
