/*
 * Reads the number behind an option letter, searching the upper-cased code for its first
 * occurrence.
 */
#include "engine/option_code.h"

namespace talvo::engine {

double NumberAfterOption(const model::SewerLine& s, char letter) {
    const std::string code = UpperCode(s);
    const std::size_t at = code.find(letter);
    return common::ReadLeadingNumber(std::string_view(code).substr(at + 1));
}

}  // namespace talvo::engine
