/*
 * Keeps the selected table by address, so a backend must outlive its selection.
 */
#include "platform/backend.h"

static const PLATFORM_BACKEND* selected_backend = &HEADLESS_BACKEND;

const PLATFORM_BACKEND* platform_backend() { return selected_backend; }

void platform_select_backend(const PLATFORM_BACKEND* backend) { selected_backend = backend; }
