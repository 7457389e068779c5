/*
 * Picks the menu or list item that a typed letter leads to, ignoring ASCII case.
 */
#include "toolkit/control.h"
#include "platform/ascii_case.h"

static uint8_t first_letter(const char* item) { return ascii_upper(static_cast<uint8_t>(item[0])); }

HOT_LETTER_MOVE hot_letter_move(const char* const* items, int count, int current, uint8_t typed, int* index) {
    typed = ascii_upper(typed);
    if (typed == first_letter(items[current])) {
        // The bounds test comes first, so the last item never causes a read past the array.
        if (current + 1 >= count || first_letter(items[current + 1]) != typed) return HOT_LETTER_NONE;
        return HOT_LETTER_NEXT;
    }
    for (int i = 0; i < count; ++i) {
        if (first_letter(items[i]) == typed) {
            *index = i;
            return HOT_LETTER_SELECT;
        }
    }
    return HOT_LETTER_NONE;
}
