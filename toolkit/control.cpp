#include "toolkit/control.h"

static uint8_t first_letter(const char* item) { return hot_letter_fold(static_cast<uint8_t>(item[0])); }

HOT_LETTER_MOVE hot_letter_move(const char* const* items, int count, int current, uint8_t typed, int* index) {
    typed = hot_letter_fold(typed);
    if (typed == first_letter(items[current])) {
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
