#pragma once
// How the profile window's boxes read and write their numbers.

#include <string>
#include <string_view>

#include "common/leading_number.h"
#include "common/print_form.h"

namespace talvo::profile::editor {

inline double Num(std::string_view text) { return common::ReadLeadingNumber(text); }
inline std::string NumText(double v) { return common::PlainForm(v, common::Precision::Single); }

}  // namespace talvo::profile::editor
