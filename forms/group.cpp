// The focus group: the focus loop, the move step with wrap-around, the
// default focus filter and the validation of every slot.
#include "forms/group.h"

#include "forms/group_kinds.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/screen.h"

namespace {

// A run result by which a control asks to end the group's run.
constexpr int16_t RESULT_END_GROUP = 9;

int16_t send(const GROUPSLOT* slot, uint16_t message) {
    const GROUP_KIND* kind = group_kind(slot->kind);
    return kind != nullptr ? kind->send(message, slot->control, slot->extra) : 0;
}

uint16_t last_key(const GROUPSLOT* slot) {
    const GROUP_KIND* kind = group_kind(slot->kind);
    return kind != nullptr ? kind->last_key(slot->control, slot->extra) : 0;
}

void set_focus(const GROUPSLOT* slot, int focused) {
    const GROUP_KIND* kind = group_kind(slot->kind);
    if (kind != nullptr && kind->set_focus != nullptr) kind->set_focus(slot->control, focused);
}

int16_t count_slots(const GROUPSLOT* slots) {
    int16_t count = 0;
    while (slots[count].control != nullptr) ++count;
    return count;
}

void draw_all(GROUPSLOT* slots, GROUPSTATE* state) {
    for (GROUPSLOT* slot = slots; slot->control != nullptr; ++slot) {
        send(slot, MSG_DRAW);
        if (slot->filter == nullptr) slot->filter = group_default_filter;
    }
    state->count = count_slots(slots);
    state->code = 0;
}

// Ins in one line editor switches every line editor of the group.
void share_insert_mode(GROUPSLOT* slots, const EDITCTL* from) {
    for (GROUPSLOT* slot = slots; slot->control != nullptr; ++slot)
        if (slot->kind == GROUP_KIND_EDIT) static_cast<EDITCTL*>(slot->control)->insert = from->insert;
}

// Offers every filter a Tab leave of its slot. FOCUS_STAY with the focus on
// the first slot that refused, or FOCUS_END with the focus unchanged.
int16_t validate_all(GROUPSTATE* state) {
    int16_t remembered = state->current;
    state->current = 0;
    state->code = RESULT_EXIT_KEY;
    state->key = KEY_TAB;
    int16_t result = 0;
    for (; state->slots[state->current].control != nullptr; ++state->current) {
        GROUP_FILTER filter = state->slots[state->current].filter;
        if (filter == nullptr) continue;
        result = filter(state);
        if (result == FOCUS_STAY) return FOCUS_STAY;
    }
    state->current = remembered;
    return FOCUS_END;
}

int16_t move(GROUPSTATE* state, int16_t result) {
    const GROUPSLOT* slot = &state->slots[state->current];
    if (slot->kind == GROUP_KIND_BUTTON && result != FOCUS_STAY) send(slot, MSG_DRAW);
    int target = state->current;
    if (result == FOCUS_NEXT) {
        ++target;
    } else if (result == FOCUS_PREVIOUS) {
        --target;
    } else if (result == FOCUS_STAY_END) {
        result = FOCUS_END;
    } else if (result == FOCUS_VALIDATE_ALL) {
        result = validate_all(state);
        target = state->current;
    }
    if (target > state->count - 1) target = 0;
    else if (target < 0) target = state->count - 1;
    state->current = static_cast<int16_t>(target);
    return result;
}

int16_t filter_and_move(GROUPSTATE* state, int16_t code) {
    state->code = code;
    return move(state, state->slots[state->current].filter(state));
}

// The way the focus travelled last: FOCUS_NEXT or FOCUS_PREVIOUS.
void note_direction(int16_t result, int16_t* direction) {
    if (result == FOCUS_NEXT || result == FOCUS_PREVIOUS) *direction = result;
}

void run(GROUPSTATE* state) {
    // Nothing can take the focus in a group without slots.
    if (state->count <= 0) return;
    cursor_push();
    cursor_normal();
    int16_t direction = FOCUS_NEXT;
    int16_t result = filter_and_move(state, ENTER_FIRST);
    note_direction(result, &direction);
    // Slots passed over in a row because the group cannot run their kind.
    int16_t passed = 0;
    while (result != FOCUS_END) {
        int16_t entered = state->current;
        GROUPSLOT* slot = &state->slots[entered];
        // A control of a kind the group does not know can read no key, so
        // its slot never takes the focus: the focus goes on the way it came.
        // When no slot of the group can take it, the run ends.
        if (group_kind(slot->kind) == nullptr) {
            if (++passed >= state->count) break;
            move(state, direction);
            continue;
        }
        passed = 0;
        result = filter_and_move(state, ENTER_FIELD);
        note_direction(result, &direction);
        // A filter that moves the focus on entry skips its slot.
        if (result == FOCUS_END || state->current != entered) continue;
        if (slot->kind == GROUP_KIND_BUTTON) {
            set_focus(slot, 1);
            send(slot, MSG_DRAW);
        }
        int16_t code = send(slot, MSG_RUN);
        state->key = last_key(slot);
        if (slot->kind == GROUP_KIND_EDIT) share_insert_mode(state->slots, static_cast<EDITCTL*>(slot->control));
        result = filter_and_move(state, code);
        note_direction(result, &direction);
    }
    cursor_pop();
}

int16_t common_rules(const GROUPSTATE* state) {
    uint16_t key = state->key;
    if (state->code == RESULT_EXIT_KEY) {
        if (key == KEY_ESC) return FOCUS_END;
        if (key == KEY_SHIFT_TAB) return FOCUS_PREVIOUS;
        if (key == KEY_TAB || key == KEY_ENTER || key == KEY_PAD_ENTER) return FOCUS_NEXT;
        return FOCUS_STAY;
    }
    if (state->code == RESULT_UNHANDLED) {
        if (key_is(key, KEY_UP) || key_is(key, KEY_LEFT)) return FOCUS_PREVIOUS;
        if (key_is(key, KEY_RIGHT) || key_is(key, KEY_DOWN)) return FOCUS_NEXT;
        return FOCUS_STAY;
    }
    if (state->code == RESULT_END_GROUP) return FOCUS_END;
    return FOCUS_STAY;
}

}  // namespace

int16_t group_default_filter(GROUPSTATE* state) {
    const GROUPSLOT* slot = &state->slots[state->current];
    if (slot->kind == GROUP_KIND_EDIT && state->code == RESULT_AT_END) return FOCUS_NEXT;
    if (slot->kind != GROUP_KIND_BUTTON) return common_rules(state);
    bool pressed = state->code == RESULT_EXIT_KEY && (state->key == KEY_ENTER || state->key == KEY_PAD_ENTER);
    int16_t result = pressed ? FOCUS_END : common_rules(state);
    if (result != FOCUS_STAY) set_focus(slot, 0);
    return result;
}

void group_proc(uint16_t message, GROUPSLOT* slots, GROUPSTATE* state, uint16_t a, uint16_t b) {
    switch (message) {
    case GROUP_INIT:
    case GROUP_RESET:
        *state = GROUPSTATE{};
        state->slots = slots;
        break;
    case GROUP_START:
        state->current = 0;
        for (GROUPSLOT* slot = slots; slot->control != nullptr; ++slot) send(slot, MSG_RESET);
        state->count = count_slots(slots);
        draw_all(slots, state);
        break;
    case GROUP_REDRAW: draw_all(slots, state); break;
    case GROUP_RUN: run(state); break;
    case GROUP_VALIDATE_ALL: validate_all(state); break;
    case GROUP_SET_ATTRS:
        for (GROUPSLOT* slot = slots; slot->control != nullptr; ++slot) {
            const GROUP_KIND* kind = group_kind(slot->kind);
            if (kind != nullptr && kind->set_attrs != nullptr) kind->set_attrs(slot->control, slot->extra, a, b);
        }
        break;
    default: break;
    }
}
