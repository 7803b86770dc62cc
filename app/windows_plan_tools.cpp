#include "app/program.h"
#include "app/windows.h"

namespace talvo::app {

void BindPlanToolWindows(Program& program) { (void)program; }

}  // namespace talvo::app
