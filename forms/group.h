#pragma once
// The focus group: runs a row of controls of any kind one at a time. The
// control that has the focus runs with its run message until it returns; the
// slot's focus filter turns the control's result and last key into a focus
// move, and the focus wraps at both ends. The caller owns the slot array, the
// controls and the state; nothing is allocated here.
#include <cstdint>

struct GROUPSLOT;

struct GROUPSTATE {
    int16_t code;       // ENTER_FIRST / ENTER_FIELD before a run; the run's result after it
    uint16_t key;       // after a run: the last key of the control that ran
    GROUPSLOT* slots;
    int16_t current;    // slot that has the focus
    int16_t count;      // number of slots, set by GROUP_START
};

// A slot's focus filter: returns a FOCUS_ result.
using GROUP_FILTER = int16_t (*)(GROUPSTATE* state);

struct GROUPSLOT {
    uint16_t kind;         // GROUP_KIND_
    void* control;         // the control's record; null ends the slot array
    void* extra;           // RADIOCTL for GROUP_KIND_RADIO, GROUP_CUSTOM for GROUP_KIND_CUSTOM, else null
    GROUP_FILTER filter;   // null: group_default_filter, filled in at start
};

// Control kinds.
constexpr uint16_t GROUP_KIND_EDIT = 1;
constexpr uint16_t GROUP_KIND_LIST = 2;
constexpr uint16_t GROUP_KIND_BUTTON = 3;
constexpr uint16_t GROUP_KIND_CHECK = 4;
constexpr uint16_t GROUP_KIND_RADIO = 5;   // control: the RADIOITEM table; extra: the RADIOCTL
constexpr uint16_t GROUP_KIND_MENU = 6;
constexpr uint16_t GROUP_KIND_DATE = 7;
constexpr uint16_t GROUP_KIND_CUSTOM = 100;

// The descriptor of a custom control, pointed to by the slot's extra. Its
// procedure is called with (message, control, descriptor) and keeps the key
// that ended its run in last_key.
struct GROUP_CUSTOM {
    uint16_t last_key;
    int16_t (*proc)(uint16_t message, void* control, GROUP_CUSTOM* custom);
};

// GROUPSTATE.code before a control runs.
constexpr int16_t ENTER_FIRST = 103;  // the very first control of a run
constexpr int16_t ENTER_FIELD = 104;  // every later control

// Focus results returned by filters.
constexpr int16_t FOCUS_STAY = 5;
constexpr int16_t FOCUS_NEXT = 8;
constexpr int16_t FOCUS_PREVIOUS = 9;
constexpr int16_t FOCUS_HOLD = 10;          // stay, like FOCUS_STAY
constexpr int16_t FOCUS_END = 13;           // end the run
constexpr int16_t FOCUS_STAY_END = 16;      // stay on the slot and end the run
constexpr int16_t FOCUS_VALIDATE_ALL = 20;  // offer every filter a Tab; end when none refuses

// group_proc messages.
constexpr uint16_t GROUP_INIT = 0;           // zero the state and store the slot array
constexpr uint16_t GROUP_START = 1;          // reset and draw every control, fill in filters, count
constexpr uint16_t GROUP_RUN = 3;            // the focus loop, until a filter ends it; slots of
                                             // an unknown kind are passed over
constexpr uint16_t GROUP_REDRAW = 19;        // draw every control, fill in filters, count
constexpr uint16_t GROUP_VALIDATE_ALL = 20;  // as FOCUS_VALIDATE_ALL
constexpr uint16_t GROUP_SET_ATTRS = 21;     // a: normal attribute, b: highlight, in every control
constexpr uint16_t GROUP_RESET = 100;        // as GROUP_INIT

// a and b are used by GROUP_SET_ATTRS only.
void group_proc(uint16_t message, GROUPSLOT* slots, GROUPSTATE* state, uint16_t a = 0, uint16_t b = 0);

// The filter of a slot without one, also the first step of other filters:
// exit keys and unhandled cursor keys become moves, Esc ends the run.
int16_t group_default_filter(GROUPSTATE* state);
