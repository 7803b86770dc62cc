#include "model/design_since_load.h"

#include <string>

namespace talvo::model {

bool RefuseWithoutDesign(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command, std::string_view undone) {
    if (data.DesignSinceLoad) return false;
    const std::string why(kNoDesignSinceLoad);
    reporter.LogMessage(std::string(command) + ": " + std::string(undone) + ": " + why);
    prompter.Message(why);
    return true;
}

}  // namespace talvo::model
