// Keeping every cursor of a file on its entry while leaves change.
#include "indexengine/ix_internal.h"
#include "indexengine/list.h"

namespace {

// Calls `adjust` for each handle of `file` whose cursor is on `leaf`.
template <typename Adjust>
void for_cursors_on(IXFILE* file, int32_t leaf, Adjust adjust) {
    for (void* h = ix_open_handles; h; h = *static_cast<void**>(h)) {
        auto* handle = static_cast<IXHANDLE*>(h);
        if (handle->file == file && handle->cursor_state == IX_ON_ENTRY && handle->cursor_block == leaf)
            adjust(handle);
    }
}

void past_end(IXHANDLE* handle) {
    handle->cursor_state = IX_PAST_END;
    handle->cursor_block = -1;
    handle->cursor_index = -1;
}

}  // namespace

void cursors_after_insert(IXFILE* file, int32_t leaf, int b) {
    for_cursors_on(file, leaf, [b](IXHANDLE* h) {
        if (h->cursor_index >= b) ++h->cursor_index;
    });
}

// A cursor on the removed entry stays at its index, now its successor; at
// the end of the leaf it moves on to the right neighbour or past the end.
void cursors_after_remove(IXFILE* file, int32_t leaf, int b, int count_after, int32_t right) {
    for_cursors_on(file, leaf, [=](IXHANDLE* h) {
        if (h->cursor_index > b) {
            --h->cursor_index;
        } else if (h->cursor_index == b && b == count_after) {
            if (right == 0) {
                past_end(h);
            } else {
                h->cursor_block = right;
                h->cursor_index = 0;
            }
        }
    });
}

void cursors_after_split(IXFILE* file, int32_t leaf, int kept, int32_t right) {
    for_cursors_on(file, leaf, [=](IXHANDLE* h) {
        if (h->cursor_index >= kept) {
            h->cursor_block = right;
            h->cursor_index = static_cast<int16_t>(h->cursor_index - kept);
        }
    });
}

void cursors_after_merge(IXFILE* file, int32_t leaf, int moved, int32_t left, int left_count) {
    for_cursors_on(file, leaf, [=](IXHANDLE* h) {
        if (h->cursor_index < moved) {
            h->cursor_block = left;
            h->cursor_index = static_cast<int16_t>(h->cursor_index + left_count);
        } else {
            h->cursor_index = static_cast<int16_t>(h->cursor_index - moved);
        }
    });
}
