#include "indexengine/cache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "indexengine/block_format.h"
#include "indexengine/list.h"
#include "platform/files/dos_file.h"

int16_t cache_error = 0;

namespace {

void* live_caches = nullptr;
void* attached_files = nullptr;

// A block read in place (rule 9).
struct BLOCKVIEW {
    DOS_VIEW view;  // bytes null when the slot is free
    BLOCKFILE* file;
    int32_t block;
};
BLOCKVIEW views[VIEW_SLOTS];
int views_held = 0;

BLOCKBUF* buffer_of(const uint8_t* data) {
    return reinterpret_cast<BLOCKBUF*>(const_cast<uint8_t*>(data) - sizeof(BLOCKBUF));
}

// The view whose bytes are `data`, or null for the data of a buffer.
BLOCKVIEW* view_of(const uint8_t* data) {
    if (views_held == 0) return nullptr;
    for (BLOCKVIEW& slot : views)
        if (slot.view.bytes == data) return &slot;
    return nullptr;
}

void end_view(BLOCKVIEW* slot) {
    dos_view_end(slot->view);
    slot->view.bytes = nullptr;
    --views_held;
}

// Ends the views of every file that `held_by` accepts; the number ended.
template <typename HELD_BY>
int end_views(HELD_BY held_by) {
    int ended = 0;
    for (BLOCKVIEW& slot : views) {
        if (slot.view.bytes == nullptr || !held_by(slot.file)) continue;
        end_view(&slot);
        ++ended;
    }
    return ended;
}

void unlink_buffer(BLOCKCACHE* cache, BLOCKBUF* buf) {
    if (buf->previous) buf->previous->next = buf->next;
    else cache->lru = buf->next;
    if (buf->next) buf->next->previous = buf->previous;
    else cache->mru = buf->previous;
    buf->next = buf->previous = nullptr;
}

void touch(BLOCKCACHE* cache, BLOCKBUF* buf) {
    if (cache->mru == buf) return;
    unlink_buffer(cache, buf);
    buf->previous = cache->mru;
    if (cache->mru) cache->mru->next = buf;
    else cache->lru = buf;
    cache->mru = buf;
}

// The bucket of (file, block): the pair mixed by a multiplicative hash, so
// that consecutive blocks of one file spread over the table.
uint32_t bucket_of(const BLOCKCACHE* cache, int16_t file, int32_t block) {
    uint64_t pair = static_cast<uint64_t>(static_cast<uint16_t>(file)) << 32 | static_cast<uint32_t>(block);
    return static_cast<uint32_t>((pair * 0x9E3779B97F4A7C15ull) >> 32) & cache->bucket_mask;
}

bool holds_block(const BLOCKBUF* buf) { return buf->file != -1; }

void table_insert(BLOCKCACHE* cache, BLOCKBUF* buf) {
    BLOCKBUF** head = &cache->buckets[bucket_of(cache, buf->file, buf->block)];
    buf->same_bucket = *head;
    *head = buf;
}

void table_remove(BLOCKCACHE* cache, BLOCKBUF* buf) {
    BLOCKBUF** slot = &cache->buckets[bucket_of(cache, buf->file, buf->block)];
    while (*slot != buf) slot = &(*slot)->same_bucket;
    *slot = buf->same_bucket;
    buf->same_bucket = nullptr;
}

// Makes the table big enough for `buffers` buffers (at least eight buckets per
// buffer), rebuilding it from the buffers that hold blocks when it grows.
// False, with the table unchanged, when memory is short.
bool table_fits(BLOCKCACHE* cache, int64_t buffers) {
    constexpr uint64_t MIN_BUCKETS = 16, MAX_BUCKETS = uint64_t{1} << 30;
    uint64_t wanted = MIN_BUCKETS;
    while (wanted < 8 * static_cast<uint64_t>(buffers) && wanted < MAX_BUCKETS) wanted <<= 1;
    if (cache->buckets && wanted <= uint64_t{cache->bucket_mask} + 1) return true;
    auto** buckets = static_cast<BLOCKBUF**>(std::calloc(wanted, sizeof(BLOCKBUF*)));
    if (!buckets) return false;
    std::free(cache->buckets);
    cache->buckets = buckets;
    cache->bucket_mask = static_cast<uint32_t>(wanted - 1);
    for (BLOCKBUF* b = cache->lru; b; b = b->next)
        if (holds_block(b)) table_insert(cache, b);
    return true;
}

// The buffer takes (file, block), clean; the table follows.
void hold_block(BLOCKCACHE* cache, BLOCKBUF* buf, int16_t file, int32_t block, int16_t block_size) {
    if (holds_block(buf)) table_remove(cache, buf);
    if (cache->last_found == buf) cache->last_found = nullptr;
    buf->file = file;
    buf->block = block;
    buf->block_size = block_size;
    buf->dirty = 0;
    buf->verified = 0;
    table_insert(cache, buf);
}

void empty_buffer(BLOCKCACHE* cache, BLOCKBUF* buf) {
    if (holds_block(buf)) table_remove(cache, buf);
    if (cache->last_found == buf) cache->last_found = nullptr;
    buf->file = -1;
    buf->block = -1;
    buf->dirty = 0;
    buf->verified = 0;
}

// The buffer holding (file, block), or null. At most one buffer holds a
// pair, so this is the buffer that a walk from the most recently used end
// would find first.
BLOCKBUF* cache_find(BLOCKCACHE* cache, int16_t file, int32_t block) {
    BLOCKBUF* last = cache->last_found;
    if (last && last->file == file && last->block == block) return last;
    for (BLOCKBUF* b = cache->buckets[bucket_of(cache, file, block)]; b; b = b->same_bucket)
        if (b->file == file && b->block == block) return cache->last_found = b;
    return nullptr;
}

// The least recently used unpinned buffer, written back if dirty and
// emptied; null with CACHE_NO_BUFFER when none. A buffer whose write-back
// fails keeps its block and stays dirty (CACHE_IO) and the next one is
// tried.
BLOCKBUF* cache_victim(BLOCKCACHE* cache) {
    for (BLOCKBUF* b = cache->lru; b; b = b->next) {
        if (b->pin_count != 0) continue;
        if (b->dirty && block_write(b->file, b->block, b->block_size, b->data) != 1) {
            cache_error = CACHE_IO;
            continue;
        }
        empty_buffer(cache, b);
        return b;
    }
    cache_error = CACHE_NO_BUFFER;
    return nullptr;
}

bool file_usable(BLOCKFILE* file) {
    if (!list_contains(attached_files, file)) {
        cache_error = CACHE_NOT_ATTACHED;
        return false;
    }
    if (!list_contains(live_caches, file->cache)) {
        cache_error = CACHE_NOT_LIVE;
        return false;
    }
    return true;
}

// Where the block starts in its file; -1 for a block whose offset a DOS
// file position cannot reach, which fails instead of wrapping round to
// another block's offset.
int32_t block_offset(int32_t block, int16_t block_size) {
    int64_t offset = int64_t{block} * static_cast<uint16_t>(block_size);
    return offset < 0 || offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
}

// Seeks to the start of the block.
int transfer_at(int16_t file, int32_t block, int16_t block_size) {
    const int32_t position = block_offset(block, block_size);
    if (position < 0) return -1;
    return dos_seek(file, position, DOS_SEEK_SET) == position ? 1 : -1;
}

}  // namespace

int block_read(int16_t file, int32_t block, int16_t block_size, uint8_t* data) {
    if (transfer_at(file, block, block_size) != 1) return -1;
    return dos_read(file, data, static_cast<uint16_t>(block_size)) == block_size ? 1 : -1;
}

int block_write(int16_t file, int32_t block, int16_t block_size, const uint8_t* data) {
    if (transfer_at(file, block, block_size) != 1) return -1;
    return dos_write(file, data, static_cast<uint16_t>(block_size)) == block_size ? 1 : -1;
}

BLOCKCACHE* cache_create(int16_t buffer_size, int count) {
    cache_error = CACHE_OK;
    auto* cache = static_cast<BLOCKCACHE*>(std::calloc(1, sizeof(BLOCKCACHE)));
    if (!cache) {
        cache_error = CACHE_NO_MEMORY;
        return nullptr;
    }
    if (!table_fits(cache, count)) {
        std::free(cache);
        cache_error = CACHE_NO_MEMORY;
        return nullptr;
    }
    list_push(&live_caches, cache);
    cache->buffer_size = buffer_size;
    int added = cache_add_buffers(cache, count);
    if (added < count) {
        cache_remove_buffers(cache, added);
        list_remove(&live_caches, cache);
        std::free(cache->buckets);
        std::free(cache);
        cache_error = CACHE_NO_MEMORY;
        return nullptr;
    }
    return cache;
}

int cache_add_buffers(BLOCKCACHE* cache, int count) {
    cache_error = CACHE_OK;
    if (!list_contains(live_caches, cache)) {
        cache_error = CACHE_NOT_LIVE;
        return 0;
    }
    if (count > 0 && !table_fits(cache, int64_t{cache->buffer_count} + count)) {
        cache_error = CACHE_NO_MEMORY;
        return 0;
    }
    int added = 0;
    for (; added < count; ++added) {
        void* memory = std::calloc(1, sizeof(BLOCKBUF) + static_cast<size_t>(cache->buffer_size));
        if (!memory) {
            cache_error = CACHE_NO_MEMORY;
            break;
        }
        auto* buf = static_cast<BLOCKBUF*>(memory);
        buf->file = -1;
        buf->block = -1;
        buf->data = static_cast<uint8_t*>(memory) + sizeof(BLOCKBUF);
        buf->next = cache->lru;
        if (cache->lru) cache->lru->previous = buf;
        else cache->mru = buf;
        cache->lru = buf;
        ++cache->buffer_count;
    }
    return added;
}

int cache_remove_buffers(BLOCKCACHE* cache, int count) {
    cache_error = CACHE_OK;
    if (!list_contains(live_caches, cache)) {
        cache_error = CACHE_NOT_LIVE;
        return 0;
    }
    int removed = 0;
    for (; removed < count; ++removed) {
        BLOCKBUF* buf = cache_victim(cache);
        if (!buf) break;
        unlink_buffer(cache, buf);
        std::free(buf);
        --cache->buffer_count;
    }
    if (removed == count) cache_error = CACHE_OK;
    return removed;
}

int cache_destroy(BLOCKCACHE* cache) {
    cache_error = CACHE_OK;
    if (!list_contains(live_caches, cache)) {
        cache_error = CACHE_NOT_LIVE;
        return -1;
    }
    end_views([cache](const BLOCKFILE* file) { return file->cache == cache; });
    BLOCKBUF* buf = cache->lru;
    while (buf) {
        BLOCKBUF* next = buf->next;
        if (buf->dirty && block_write(buf->file, buf->block, buf->block_size, buf->data) != 1)
            cache_error = CACHE_IO;
        std::free(buf);
        buf = next;
    }
    list_remove(&live_caches, cache);
    std::free(cache->buckets);
    std::free(cache);
    return cache_error == CACHE_OK ? 1 : -1;
}

namespace {

BLOCKFILE* attach(const char* path, BLOCKCACHE* cache, bool read_only) {
    cache_error = CACHE_OK;
    if (!list_contains(live_caches, cache)) {
        cache_error = CACHE_NOT_LIVE;
        return nullptr;
    }
    auto* file = static_cast<BLOCKFILE*>(std::calloc(1, sizeof(BLOCKFILE)));
    if (!file) {
        cache_error = CACHE_NO_MEMORY;
        return nullptr;
    }
    int handle = read_only ? dos_open_read_only(path) : dos_open(path);
    uint8_t size_bytes[2];
    if (handle < 0 || block_read(static_cast<int16_t>(handle), 0, 2, size_bytes) != 1) {
        if (handle >= 0) dos_close(handle);
        std::free(file);
        cache_error = CACHE_IO;
        return nullptr;
    }
    const int16_t block_size = get16(size_bytes);
    // Compared unsigned: a damaged size word with its top bit set would pass
    // a signed comparison and then have every read of a block overrun its
    // buffer.
    if (static_cast<uint16_t>(cache->buffer_size) < static_cast<uint16_t>(block_size)) {
        dos_close(handle);
        std::free(file);
        cache_error = CACHE_BLOCK_TOO_BIG;
        return nullptr;
    }
    file->file = static_cast<int16_t>(handle);
    file->cache = cache;
    file->block_size = block_size;
    list_push(&attached_files, file);
    return file;
}

}  // namespace

BLOCKFILE* cache_attach(const char* path, BLOCKCACHE* cache) { return attach(path, cache, false); }

BLOCKFILE* cache_attach_read_only(const char* path, BLOCKCACHE* cache) { return attach(path, cache, true); }

int cache_detach(BLOCKFILE* file) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    int result = cache_flush(file);
    int16_t flush_error = cache_error;
    // Every buffer of this handle forgets its block, even a dirty one after a
    // failed flush and a pinned one: the DOS handle is about to be closed and
    // may be reused by the next file opened.
    for (BLOCKBUF* b = file->cache->lru; b; b = b->next) {
        if (b->file != file->file) continue;
        if (b->pin_count != 0 && result == 1) {
            result = -1;
            flush_error = CACHE_STILL_PINNED;
        }
        empty_buffer(file->cache, b);
    }
    if (end_views([file](const BLOCKFILE* held) { return held == file; }) > 0 && result == 1) {
        result = -1;
        flush_error = CACHE_STILL_PINNED;
    }
    dos_close(file->file);
    list_remove(&attached_files, file);
    std::free(file);
    cache_error = result == 1 ? int16_t{CACHE_OK} : flush_error;
    return result;
}

uint8_t* cache_get(BLOCKFILE* file, int32_t block) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return nullptr;
    BLOCKCACHE* cache = file->cache;
    BLOCKBUF* buf = cache_find(cache, file->file, block);
    if (!buf) {
        buf = cache_victim(cache);
        if (!buf) return nullptr;
        if (block_read(file->file, block, file->block_size, buf->data) != 1) {
            cache_error = CACHE_IO;
            return nullptr;
        }
        hold_block(cache, buf, file->file, block, file->block_size);
    }
    cache_error = CACHE_OK;
    ++buf->pin_count;
    touch(cache, buf);
    return buf->data;
}

uint8_t* cache_get_new(BLOCKFILE* file, int32_t block) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return nullptr;
    BLOCKCACHE* cache = file->cache;
    // A buffer still holding this block (left by an append whose write
    // failed) is taken over, so that no two buffers ever hold one block.
    BLOCKBUF* buf = cache_find(cache, file->file, block);
    if (buf && buf->pin_count != 0) {
        cache_error = CACHE_NO_BUFFER;
        return nullptr;
    }
    if (!buf) buf = cache_victim(cache);
    if (!buf) return nullptr;
    cache_error = CACHE_OK;
    ++buf->pin_count;
    hold_block(cache, buf, file->file, block, file->block_size);
    std::memset(buf->data, 0, static_cast<size_t>(cache->buffer_size));
    touch(cache, buf);
    return buf->data;
}

const uint8_t* cache_view(BLOCKFILE* file, int32_t block) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return nullptr;
    if (views_held == VIEW_SLOTS || cache_find(file->cache, file->file, block)) return cache_get(file, block);
    const int32_t offset = block_offset(block, file->block_size);
    if (offset < 0) {
        cache_error = CACHE_IO;
        return nullptr;
    }
    BLOCKVIEW* slot = views;
    while (slot->view.bytes != nullptr) ++slot;
    const int viewed = dos_view(file->file, offset, static_cast<uint16_t>(file->block_size), &slot->view);
    if (viewed == 0) return cache_get(file, block);
    if (viewed < 0) {
        cache_error = CACHE_IO;
        return nullptr;
    }
    slot->file = file;
    slot->block = block;
    ++views_held;
    // The block's lines are asked for at once, as a copy would load them:
    // the search that follows would otherwise wait for each in turn.
    for (int line = 0; line < file->block_size; line += 64) __builtin_prefetch(slot->view.bytes + line);
    return slot->view.bytes;
}

int cache_put(BLOCKFILE* file, uint8_t* data, int write_now) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    BLOCKBUF* buf = buffer_of(data);
    --buf->pin_count;
    if (write_now) {
        if (block_write(file->file, buf->block, file->block_size, data) != 1) {
            cache_error = CACHE_IO;
            return -1;
        }
        buf->dirty = 0;
    } else {
        buf->dirty = 1;
    }
    touch(file->cache, buf);
    return 1;
}

int cache_release(BLOCKFILE* file, const uint8_t* data) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    if (BLOCKVIEW* slot = view_of(data)) {
        end_view(slot);
        return 1;
    }
    BLOCKBUF* buf = buffer_of(data);
    --buf->pin_count;
    touch(file->cache, buf);
    return 1;
}

int cache_flush(BLOCKFILE* file) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    int result = 1;
    for (BLOCKBUF* b = file->cache->lru; b; b = b->next) {
        if (b->file != file->file || !b->dirty) continue;
        if (block_write(file->file, b->block, file->block_size, b->data) == 1) {
            b->dirty = 0;
        } else {
            cache_error = CACHE_IO;
            result = -1;
        }
    }
    return result;
}

int cache_discard(BLOCKFILE* file) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    int result = 1;
    for (BLOCKBUF* b = file->cache->lru; b; b = b->next) {
        if (b->file != file->file) continue;
        if (b->pin_count != 0) {
            cache_error = CACHE_STILL_PINNED;
            result = -1;
            continue;
        }
        empty_buffer(file->cache, b);
    }
    for (const BLOCKVIEW& slot : views) {
        if (slot.view.bytes == nullptr || slot.file != file) continue;
        cache_error = CACHE_STILL_PINNED;
        result = -1;
    }
    return result;
}

int cache_pinned_count() {
    int pins = 0;
    for (void* c = live_caches; c; c = *static_cast<void**>(c))
        for (BLOCKBUF* b = static_cast<BLOCKCACHE*>(c)->lru; b; b = b->next) pins += b->pin_count;
    return pins + views_held;
}

int32_t cache_file_length(BLOCKFILE* file) {
    cache_error = CACHE_OK;
    if (!file_usable(file)) return -1;
    const int32_t length = dos_length(file->file);
    if (length < 0) cache_error = CACHE_IO;
    return length;
}

int32_t cache_block_of(const uint8_t* data) {
    if (const BLOCKVIEW* slot = view_of(data)) return slot->block;
    return buffer_of(data)->block;
}

// A view keeps its verdict in the page cache's note on its bytes, which
// goes when they change. Notes serve blocks that start and end on 64-byte
// boundaries (dos_view_mark); the blocks of other sizes are checked every
// time.
namespace {

bool noted(const BLOCKVIEW* slot) { return slot->file->block_size % 64 == 0; }

}  // namespace

bool cache_is_verified(const uint8_t* data) {
    if (const BLOCKVIEW* slot = view_of(data)) return noted(slot) && dos_view_marked(slot->view);
    return buffer_of(data)->verified != 0;
}

void cache_mark_verified(const uint8_t* data) {
    if (const BLOCKVIEW* slot = view_of(data)) {
        if (noted(slot)) dos_view_mark(slot->view);
    } else {
        buffer_of(data)->verified = 1;
    }
}
