#include "profile/output/profile_dxf.h"

namespace talvo::profile::output {

ProfileDxfFile::ProfileDxfFile(const std::filesystem::path& target) : file_(target) { file_.Write(kDxfHeader); }

void ProfileDxfFile::Close() {
    file_.Write(kDxfFooter);
    file_.Commit();
}

}  // namespace talvo::profile::output
