#pragma once
// Singly linked lists of the engine's handles.
//
// Every record kept in a list has `void* link` as its first field; a list is
// a head pointer, null when empty. An item belongs to at most one list.
// Membership tests compare pointers only, so a stale or foreign pointer can
// be tested safely: it is never followed.

// Links `item` in front of `*head`. Does not check that item is unlisted.
void list_push(void** head, void* item);
// 1 when `item` is reachable from `head`, else 0 (0 for a null item). Every
// operation of the engine asks this, so it is inline.
inline int list_contains(void* head, const void* item) {
    if (item == nullptr) return 0;
    for (void* at = head; at != nullptr; at = *static_cast<void**>(at))
        if (at == item) return 1;
    return 0;
}
// Unlinks `item` and clears its link: 1. 0 and no change when not listed.
int list_remove(void** head, void* item);
