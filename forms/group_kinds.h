#pragma once
// How the focus group talks to each kind of control: one GROUP_KIND entry per
// kind in the table of forms/group_kinds.cpp. The templates below build the
// entry functions for the usual record layouts, so that an entry is one line:
//
//   {GROUP_KIND_LIST, kind_send<LISTCTL, list_proc>, kind_last_key<LISTCTL>,
//    kind_set_attrs<LISTCTL, &LISTCTL::attr, &LISTCTL::sel_attr, ...>, nullptr},
#include <cstdint>
#include <type_traits>

struct GROUP_KIND {
    uint16_t kind;
    // Sends message to the control (extra: the slot's extra); the control's result.
    int16_t (*send)(uint16_t message, void* control, void* extra);
    // The key that ended the control's last run.
    uint16_t (*last_key)(const void* control, const void* extra);
    // GROUP_SET_ATTRS: the normal and the highlight attribute; null when the kind has none.
    void (*set_attrs)(void* control, void* extra, uint16_t normal, uint16_t highlight);
    // Sets or clears the focus mark that a push button draws; null for other kinds.
    void (*set_focus)(void* control, int focused);
};

// The entry of kind, or null for a kind the group does not know.
const GROUP_KIND* group_kind(uint16_t kind);

// proc(message, REC*) or proc(message, REC*, argument[, argument]) with the
// arguments 0.
template <typename REC, auto PROC>
int16_t kind_send(uint16_t message, void* control, void*) {
    auto* record = static_cast<REC*>(control);
    if constexpr (std::is_invocable_v<decltype(PROC), uint16_t, REC*>)
        return static_cast<int16_t>(PROC(message, record));
    else if constexpr (std::is_invocable_v<decltype(PROC), uint16_t, REC*, int>)
        return static_cast<int16_t>(PROC(message, record, 0));
    else
        return static_cast<int16_t>(PROC(message, record, 0, 0));
}

// proc(message, REC*, EXTRA*): a control whose state lives in the slot's extra.
template <typename REC, typename EXTRA, auto PROC>
int16_t kind_send_extra(uint16_t message, void* control, void* extra) {
    return static_cast<int16_t>(PROC(message, static_cast<REC*>(control), static_cast<EXTRA*>(extra)));
}

template <typename REC>
uint16_t kind_last_key(const void* control, const void*) {
    return static_cast<uint16_t>(static_cast<const REC*>(control)->last_key);
}

template <typename EXTRA>
uint16_t kind_extra_last_key(const void*, const void* extra) {
    return static_cast<uint16_t>(static_cast<const EXTRA*>(extra)->last_key);
}

// NORMAL receives the normal attribute, every member of HIGHLIGHT the highlight.
template <typename REC, auto NORMAL, auto... HIGHLIGHT>
void kind_set_attrs(void* control, void*, uint16_t normal, [[maybe_unused]] uint16_t highlight) {
    auto* record = static_cast<REC*>(control);
    record->*NORMAL = static_cast<std::remove_reference_t<decltype(record->*NORMAL)>>(normal);
    ((record->*HIGHLIGHT = static_cast<std::remove_reference_t<decltype(record->*HIGHLIGHT)>>(highlight)), ...);
}

template <typename EXTRA, auto NORMAL>
void kind_extra_set_attrs(void*, void* extra, uint16_t normal, uint16_t) {
    auto* record = static_cast<EXTRA*>(extra);
    record->*NORMAL = static_cast<std::remove_reference_t<decltype(record->*NORMAL)>>(normal);
}

template <typename REC, auto FLAG>
void kind_set_focus(void* control, int focused) {
    auto* record = static_cast<REC*>(control);
    record->*FLAG = static_cast<std::remove_reference_t<decltype(record->*FLAG)>>(focused);
}
