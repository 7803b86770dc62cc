#pragma once
// Hands the engine's routines for the computed columns to the field
// catalogue. `services` must outlive the hooks (the message boxes of the
// cost and the log go through it).

#include "engine/services.h"
#include "model/project_data.h"

namespace talvo::engine {

void InstallDesignHooks(model::ProjectData& data, Services& services);

}  // namespace talvo::engine
