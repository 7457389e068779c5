#pragma once
// The status row of a running form: a refusal met while typing (a value a
// field's hook refuses when the focus leaves it) is shown on one row of the
// screen instead of in a box that waits for a key, so that no typed key is
// taken from the fields. It stays until the next key reaches a field of the
// running form, which puts back what the row held. The save key's check,
// which stops the save, still uses the message box.
#include <cstdint>

// Shows text centred on row in attr, over whatever the row holds; a text
// shown before is replaced.
void form_status_show(uint16_t attr, int row, const char* text);
// Puts the row back as it was before the first text; nothing when none is
// shown.
void form_status_clear();
