/*
 * Registers exit routines with atexit, turning a nonzero result into -1.
 */
#include "platform/exit_hook.h"

#include <cstdlib>

int platform_at_exit(void (*routine)()) { return std::atexit(routine) == 0 ? 0 : -1; }
