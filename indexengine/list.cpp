#include "indexengine/list.h"

namespace {

// The link is the first field of every listed record.
void*& link_of(void* item) { return *static_cast<void**>(item); }

}  // namespace

void list_push(void** head, void* item) {
    link_of(item) = *head;
    *head = item;
}

int list_remove(void** head, void* item) {
    if (item == nullptr) return 0;
    void** slot = head;
    while (*slot != nullptr) {
        if (*slot == item) {
            *slot = link_of(item);
            link_of(item) = nullptr;
            return 1;
        }
        slot = &link_of(*slot);
    }
    return 0;
}
