#pragma once
// The sheet division lives below the engine and the editor (model/sheeting.h);
// the editor's code names its sheet lengths as its own.

#include "model/sheeting.h"

namespace talvo::profile::editor {

using model::AssignSheets;
using model::CustomCapacity;
using model::kDefaultCustomLength;
using model::kMaxCustomLength;
using model::kMinCustomLength;

}  // namespace talvo::profile::editor
