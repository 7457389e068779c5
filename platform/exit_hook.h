#pragma once
// Routines that run once at normal program exit (after main returns or
// exit() is called), in the reverse order of registration. A termination
// signal ends the program through the same path: see platform_terminal.h.
int platform_at_exit(void (*routine)());  // 0, or -1 when the routine cannot be registered
