#pragma once
// How much room for split tags has been made so far (by every drawing):
// settling a drawing walks all its records, so callers that settle after
// every command do it only once enough was made since the last time.

#include <cstdint>

namespace talvo::cad {

std::uint64_t TagRoomMade();

}  // namespace talvo::cad
