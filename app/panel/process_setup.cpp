/*
 * Sets one process-wide signal disposition, which programs started by exec inherit.
 */
#include "app/panel/process_setup.h"

#include <csignal>

namespace talvo::app {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace talvo::app
