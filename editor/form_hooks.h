#pragma once
// The help and validate hooks shared by every form of the editor.
#include <cstdint>

#include "forms/form.h"

// Help hook of the fields without help of their own: shows "Help Screen -
// Not done yet" in the notice panel for two seconds; no key is needed.
int16_t help_not_done(FORMFIELD* row);
// Validate hook that accepts every value.
int16_t accept_field(FORMFIELD* row);

// Shows text in the notice panel in black on green until a key is pressed,
// with the cursor hidden meanwhile: the body of every other help hook.
void show_help_until_key(const char* text);
