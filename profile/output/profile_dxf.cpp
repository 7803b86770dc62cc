/*
 * Frames the entities that callers stream between construction and Close.
 */
#include "profile/output/profile_dxf.h"

namespace talvo::profile::output {

ProfileDxfFile::ProfileDxfFile(const std::filesystem::path& target, const std::vector<DxfLineType>& lineTypes)
    : file_(target) {
    // Must precede kDxfHeader, which leaves ENTITIES open until Close.
    file_.Write(LineTypeSection(lineTypes));
    file_.Write(kDxfHeader);
}

void ProfileDxfFile::Close() {
    file_.Write(kDxfFooter);
    file_.Commit();
}

}  // namespace talvo::profile::output
