#pragma once
// The help and validate hooks shared by every form of the editor.
#include <cstdint>

#include "forms/form.h"

// Help hook of every form row: shows the row's help text (its rule's), if any, in
// the notice panel in black on green, with the cursor hidden, until a key
// is pressed. Keys typed before are dropped, and so is the key that closes
// the panel: none reaches the field.
int16_t show_field_help(FORMFIELD* row);
// Validate hook that accepts every value.
int16_t accept_field(FORMFIELD* row);
