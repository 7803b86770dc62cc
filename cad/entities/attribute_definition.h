#pragma once
// ATTDEF inside a block definition.

#include <string>
#include <string_view>

#include "cad/entities/text.h"

namespace talvo::cad {

// Attribute modes (group 70), combined by adding.
inline constexpr int kAttributeNormal = 0;
inline constexpr int kAttributeInvisible = 1;
inline constexpr int kAttributeConstant = 2;
inline constexpr int kAttributeVerify = 4;
inline constexpr int kAttributePreset = 8;

class AttributeDefinition final : public TextBase {
public:
    AttributeDefinition() = default;
    explicit AttributeDefinition(const Entity& e);   // throws TypeMismatch unless an ATTDEF

    std::string TagString() const;
    void SetTagString(std::string_view tag);
    std::string PromptString() const;
    void SetPromptString(std::string_view prompt);
    int Mode() const;
    void SetMode(int mode);
    // The default value is the text string of the definition.
};

}  // namespace talvo::cad
