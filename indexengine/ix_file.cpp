// Engine start and stop, cache sizing, index files and their handles.
#include <cstdlib>
#include <cstring>

#include "indexengine/ix_internal.h"
#include "indexengine/list.h"
#include "platform/files/dos_file.h"

int16_t ix_last_op = 0;
int16_t ix_error = 0;
int16_t ix_error_site = 0;
int32_t ix_error_block = NO_BLOCK;

BLOCKCACHE* ix_cache = nullptr;
void* ix_open_handles = nullptr;

namespace {

constexpr int DEFAULT_BUFFERS = 5;
constexpr int MIN_BUFFERS = 4;
constexpr int DEFAULT_SIZE = 512;
constexpr int MIN_BUFFER_SIZE = 26;
constexpr int MAX_SIZE = 32767;  // sizes and key offsets are 16-bit

int buffer_size = 0;
int buffer_count = 0;
void* open_files = nullptr;

void start_operation(int16_t op) {
    ix_last_op = op;
    ix_restore_failure({IXE_NONE, 0, NO_BLOCK});
}

IXFILE* find_file(const char* name) {
    for (void* f = open_files; f; f = *static_cast<void**>(f))
        if (std::strcmp(static_cast<IXFILE*>(f)->name, name) == 0) return static_cast<IXFILE*>(f);
    return nullptr;
}

IXFILE* new_file(const char* name) {
    size_t length = std::strlen(name) + 1;
    auto* file = static_cast<IXFILE*>(std::calloc(1, sizeof(IXFILE) + length));
    if (!file) return nullptr;
    file->name = reinterpret_cast<char*>(file + 1);
    std::memcpy(file->name, name, length);
    return file;
}

IXHANDLE* new_handle(IXFILE* file, IXCOMPARE compare) {
    auto* handle = static_cast<IXHANDLE*>(std::calloc(1, sizeof(IXHANDLE)));
    if (!handle) return nullptr;
    handle->file = file;
    handle->compare = compare ? compare : ix_default_compare;
    handle->cursor_state = IX_BEFORE_FIRST;
    handle->cursor_block = -1;
    handle->cursor_index = -1;
    return handle;
}

void header_to_image(const IXFILE* file, uint8_t* image) {
    put16(image + 0, file->block_size);
    put32(image + 2, file->root);
    put32(image + 6, file->last_block);
    put32(image + 10, file->first_leaf);
    put32(image + 14, file->last_leaf);
    put32(image + 18, file->free_head);
    put16(image + 22, file->height);
    put16(image + 24, header_check_word(image));
}

// A header is accepted when its check word matches (IXE_CHECK_WORD otherwise)
// and its fields describe a possible tree in the blocks the file really holds
// (IXE_DAMAGED otherwise), so that nothing read later can send the engine
// outside the file's blocks, and no block number taken from it can make the
// engine allocate or write far beyond the file's end. A file holds block n
// when it is at least (n + 1) * B bytes long.
int16_t header_from_image(IXFILE* file, const uint8_t* image, int16_t attached_size, int32_t file_length) {
    if (static_cast<uint16_t>(get16(image + 24)) != header_check_word(image)) return IXE_CHECK_WORD;
    file->block_size = get16(image + 0);
    file->root = get32(image + 2);
    file->last_block = get32(image + 6);
    file->first_leaf = get32(image + 10);
    file->last_leaf = get32(image + 14);
    file->free_head = get32(image + 18);
    file->height = get16(image + 22);
    file->check = static_cast<uint16_t>(get16(image + 24));
    auto in_file = [file](int32_t block) { return block >= 0 && block <= file->last_block; };
    bool sound = file->block_size == attached_size && file->block_size >= MIN_BLOCK_SIZE &&
                 file->last_block >= 0 && file->last_block < file_length / file->block_size && in_file(file->root) && in_file(file->first_leaf) &&
                 in_file(file->last_leaf) && in_file(file->free_head) && file->height >= 0 &&
                 file->height <= file->last_block && (file->root == 0) == (file->height == 0) &&
                 (file->root == 0) == (file->first_leaf == 0) && (file->root == 0) == (file->last_leaf == 0);
    return sound ? IXE_NONE : IXE_DAMAGED;
}

// Writes the in-memory header into block 0 at once, unless block 0 holds
// it already: a flush that changed nothing writes nothing.
int write_header(IXHANDLE* handle) {
    IXFILE* file = handle->file;
    uint8_t image[HEADER_BYTES];
    header_to_image(file, image);
    if (std::memcmp(image, file->stored_header, HEADER_BYTES) == 0) return 1;
    uint8_t* block = cache_get(file->blocks, 0);
    if (!block) return ix_fail(IXE_READ, IXS_WRITE_HEADER, 0);
    std::memcpy(block, image, HEADER_BYTES);
    file->check = static_cast<uint16_t>(get16(block + 24));
    if (cache_put(file->blocks, block, 1) != 1) return ix_fail(IXE_WRITE, IXS_WRITE_HEADER, 0);
    std::memcpy(file->stored_header, image, HEADER_BYTES);
    return 1;
}

// Takes the handle off the list and frees it; the last handle of a file
// detaches the file and frees the IXFILE even when the detach fails.
// Returns 1, or -1 with IXE_DETACH when the detach failed.
int release_handle(IXHANDLE* handle) {
    IXFILE* file = handle->file;
    list_remove(&ix_open_handles, handle);
    std::free(handle);
    if (--file->open_count > 0) return 1;
    int detached = cache_detach(file->blocks);
    list_remove(&open_files, file);
    std::free(file);
    return detached == 1 ? 1 : -1;
}

// Undoes a failed create or open: the handle, the IXFILE when this call made
// it, the BLOCKFILE when this call attached it.
void abandon(IXHANDLE* handle, IXFILE* file, bool file_is_new) {
    std::free(handle);
    if (!file_is_new) return;
    if (file->blocks) cache_detach(file->blocks);
    std::free(file);
}

// Closing goes through the public flush, which leaves ix_last_op at 5.
int close_handle(IXHANDLE* handle, bool even_if_flush_fails) {
    int result = ix_flush(handle);
    if (result != 1 && !even_if_flush_fails) return -1;
    const IX_FAILURE flushed = ix_failure();
    if (release_handle(handle) != 1 && flushed.error_class == IXE_NONE) return ix_fail(IXE_DETACH, IXS_DETACH, NO_BLOCK);
    ix_restore_failure(flushed);
    return ix_error == IXE_NONE ? 1 : -1;
}

}  // namespace

int ix_fail(int16_t error_class, int16_t site, int32_t block) {
    ix_restore_failure({error_class, site, block});
    return -1;
}

IX_FAILURE ix_failure() { return {ix_error, ix_error_site, ix_error_block}; }

void ix_restore_failure(const IX_FAILURE& failure) {
    ix_error = failure.error_class;
    ix_error_site = failure.site;
    ix_error_block = failure.block;
}

bool list_contains_handle(IXHANDLE* handle) {
    return list_contains(ix_open_handles, handle) && list_contains(open_files, handle->file);
}

bool handle_usable(IXHANDLE* handle) {
    if (!list_contains(ix_open_handles, handle)) return ix_fail(IXE_BAD_HANDLE, IXS_UNKNOWN, NO_BLOCK), false;
    if (!list_contains(open_files, handle->file)) return ix_fail(IXE_BAD_FILE, IXS_UNKNOWN, NO_BLOCK), false;
    return true;
}

bool handle_writable(IXHANDLE* handle) {
    if (!handle_usable(handle)) return false;
    if (handle->file->read_only) return ix_fail(IXE_READ_ONLY, IXS_READ_ONLY, NO_BLOCK), false;
    return true;
}

int ix_init(int count, int size) {
    ix_last_op = IXOP_INIT;
    if (ix_cache) return ix_fail(IXE_ALREADY_INIT, IXS_SIZING, NO_BLOCK);
    if (count == 0) count = DEFAULT_BUFFERS;
    if (count < MIN_BUFFERS) count = MIN_BUFFERS;
    if (size == 0 || size < MIN_BUFFER_SIZE) size = DEFAULT_SIZE;
    if (size > MAX_SIZE) return ix_fail(IXE_MEMORY, IXS_SIZING, NO_BLOCK);
    ix_cache = cache_create(static_cast<int16_t>(size), count);
    if (!ix_cache) return ix_fail(IXE_MEMORY, IXS_SIZING, NO_BLOCK);
    buffer_size = size;
    buffer_count = count;
    return 1;
}

int ix_block_size() {
    ix_last_op = IXOP_BLOCK_SIZE;
    return buffer_size;
}

int ix_buffer_count() {
    ix_last_op = IXOP_BUFFER_COUNT;
    return buffer_count;
}

int ix_add_buffers(int count) {
    ix_last_op = IXOP_ADD_BUFFERS;
    if (!ix_cache) return ix_fail(IXE_NOT_INIT, IXS_SIZING, NO_BLOCK), 0;
    int added = cache_add_buffers(ix_cache, count);
    buffer_count += added;
    if (added < count) ix_fail(IXE_MEMORY, IXS_SIZING, NO_BLOCK);
    return added;
}

int ix_remove_buffers(int count) {
    ix_last_op = IXOP_REMOVE_BUFFERS;
    if (!ix_cache) return ix_fail(IXE_NOT_INIT, IXS_SIZING, NO_BLOCK), 0;
    if (buffer_count - count < MIN_BUFFERS) count = buffer_count - MIN_BUFFERS;
    int removed = cache_remove_buffers(ix_cache, count);
    buffer_count -= removed;
    return removed;
}

int ix_key_fits(int length) {
    return length >= 0 && length <= static_cast<uint16_t>(max_key_length(buffer_size)) ? 1 : 0;
}

// A key must also fit the file's own blocks, which may be smaller than the
// cache's buffers: a longer key could never be placed in an inner node.
bool key_fits_file(IXHANDLE* handle, int length) {
    return ix_key_fits(length) == 1 && length <= max_key_length(handle->file->block_size);
}

IXHANDLE* ix_create(const char* name, IXCOMPARE compare, int block_size) {
    start_operation(IXOP_CREATE);
    if (block_size == 0) block_size = DEFAULT_SIZE;
    if (block_size < MIN_BLOCK_SIZE) block_size = MIN_BLOCK_SIZE;
    if (buffer_size < block_size) return ix_fail(IXE_BLOCK_SIZE, IXS_HEADER_CREATE, NO_BLOCK), nullptr;
    if (!ix_cache) return ix_fail(IXE_NOT_INIT, IXS_CREATE, NO_BLOCK), nullptr;
    // Re-creating a file under its open handles would pull the tree from
    // under their cursors and cached blocks.
    if (find_file(name)) return ix_fail(IXE_OPEN, IXS_CREATE, NO_BLOCK), nullptr;
    IXFILE* file = new_file(name);
    if (!file) return ix_fail(IXE_MEMORY, IXS_ALLOC_FILE, NO_BLOCK), nullptr;
    IXHANDLE* handle = new_handle(file, compare);
    if (!handle) {
        std::free(file);
        return ix_fail(IXE_MEMORY, IXS_ALLOC_HANDLE, NO_BLOCK), nullptr;
    }
    int dos = dos_create(name);
    if (dos < 0) {
        abandon(handle, file, true);
        return ix_fail(IXE_CREATE, IXS_CREATE, NO_BLOCK), nullptr;
    }
    uint8_t size_bytes[2];
    put16(size_bytes, block_size);
    int32_t written = dos_write(dos, size_bytes, 2);
    dos_close(dos);
    if (written != 2) {
        abandon(handle, file, true);
        return ix_fail(IXE_WRITE, IXS_CREATE, 0), nullptr;
    }
    file->blocks = cache_attach(name, ix_cache);
    if (!file->blocks) {
        abandon(handle, file, true);
        return ix_fail(IXE_OPEN, IXS_OPEN, NO_BLOCK), nullptr;
    }
    file->block_size = static_cast<int16_t>(block_size);
    uint8_t* header = cache_get_new(file->blocks, 0);
    if (!header) {
        abandon(handle, file, true);
        return ix_fail(IXE_NEW_BLOCK, IXS_HEADER_CREATE, 0), nullptr;
    }
    header_to_image(file, header);
    file->check = static_cast<uint16_t>(get16(header + 24));
    std::memcpy(file->stored_header, header, HEADER_BYTES);
    if (cache_put(file->blocks, header, 1) != 1) {
        abandon(handle, file, true);
        return ix_fail(IXE_WRITE, IXS_HEADER_CREATE, 0), nullptr;
    }
    file->open_count = 1;
    list_push(&open_files, file);
    list_push(&ix_open_handles, handle);
    return handle;
}

namespace {

// Reads the header from block 0 into the file record. IXE_NONE, or the
// class of what went wrong.
int16_t read_header(IXFILE* file) {
    const int32_t length = cache_file_length(file->blocks);
    if (length < 0) return IXE_READ;
    uint8_t* header = cache_get(file->blocks, 0);
    if (!header) return IXE_READ;
    int16_t verdict = header_from_image(file, header, file->blocks->block_size, length);
    std::memcpy(file->stored_header, header, HEADER_BYTES);
    if (cache_release(file->blocks, header) != 1 && verdict == IXE_NONE) verdict = IXE_RELEASE;
    return verdict;
}

IXHANDLE* open_index(const char* name, IXCOMPARE compare, bool read_only) {
    start_operation(IXOP_OPEN);
    if (!ix_cache) return ix_fail(IXE_NOT_INIT, IXS_OPEN, NO_BLOCK), nullptr;
    IXFILE* file = find_file(name);
    // A file opened for reading only has no descriptor to write with.
    if (file && file->read_only && !read_only) return ix_fail(IXE_OPEN, IXS_OPEN, NO_BLOCK), nullptr;
    bool file_is_new = file == nullptr;
    if (file_is_new) file = new_file(name);
    if (!file) return ix_fail(IXE_MEMORY, IXS_ALLOC_FILE, NO_BLOCK), nullptr;
    IXHANDLE* handle = new_handle(file, compare);
    if (!handle) {
        if (file_is_new) std::free(file);
        return ix_fail(IXE_MEMORY, IXS_ALLOC_HANDLE, NO_BLOCK), nullptr;
    }
    if (file_is_new) {
        file->read_only = read_only;
        file->blocks = read_only ? cache_attach_read_only(name, ix_cache) : cache_attach(name, ix_cache);
        if (!file->blocks) {
            int16_t error_class = cache_error == CACHE_BLOCK_TOO_BIG ? int16_t{IXE_BLOCK_SIZE} : int16_t{IXE_OPEN};
            abandon(handle, file, true);
            return ix_fail(error_class, IXS_OPEN, NO_BLOCK), nullptr;
        }
        const int16_t verdict = read_header(file);
        if (verdict != IXE_NONE) {
            abandon(handle, file, true);
            return ix_fail(verdict, IXS_READ_HEADER, 0), nullptr;
        }
        list_push(&open_files, file);
    }
    ++file->open_count;
    list_push(&ix_open_handles, handle);
    return handle;
}

}  // namespace

IXHANDLE* ix_open(const char* name, IXCOMPARE compare) { return open_index(name, compare, false); }

IXHANDLE* ix_open_read_only(const char* name, IXCOMPARE compare) { return open_index(name, compare, true); }

int ix_discard(IXHANDLE* handle) {
    start_operation(IXOP_DISCARD);
    if (!handle_usable(handle)) return -1;
    IXFILE* file = handle->file;
    if (cache_discard(file->blocks) != 1) return ix_fail(IXE_RELEASE, IXS_DISCARD, NO_BLOCK);
    for (void* h = ix_open_handles; h; h = *static_cast<void**>(h)) {
        auto* other = static_cast<IXHANDLE*>(h);
        if (other->file != file) continue;
        other->cursor_state = IX_BEFORE_FIRST;
        other->cursor_block = -1;
        other->cursor_index = -1;
    }
    const int16_t verdict = read_header(file);
    return verdict == IXE_NONE ? 1 : ix_fail(verdict, IXS_DISCARD, 0);
}

// Writes back the file's dirty blocks and then its header, whatever the
// outcome of the first step; a block failure takes precedence.
int ix_flush(IXHANDLE* handle) {
    start_operation(IXOP_FLUSH);
    if (!handle_usable(handle)) return -1;
    if (handle->file->read_only) return 1;
    int blocks = cache_flush(handle->file->blocks);
    int header = write_header(handle);
    if (blocks != 1) return ix_fail(IXE_FLUSH, IXS_FLUSH, NO_BLOCK);
    return header;
}

int ix_close(IXHANDLE* handle) {
    start_operation(IXOP_CLOSE);
    if (!handle_usable(handle)) return -1;
    return close_handle(handle, false);
}

int ix_shutdown() {
    start_operation(IXOP_SHUTDOWN);
    if (!ix_cache) return ix_fail(IXE_NOT_INIT, IXS_SHUTDOWN, NO_BLOCK);
    IX_FAILURE first = {IXE_NONE, 0, NO_BLOCK};
    while (ix_open_handles) {
        ix_restore_failure({IXE_NONE, 0, NO_BLOCK});
        if (close_handle(static_cast<IXHANDLE*>(ix_open_handles), true) != 1 && first.error_class == IXE_NONE)
            first = ix_failure();
    }
    if (cache_destroy(ix_cache) != 1 && first.error_class == IXE_NONE) first = {IXE_ALREADY_INIT, IXS_DESTROY, NO_BLOCK};
    ix_cache = nullptr;
    buffer_size = 0;
    buffer_count = 0;
    ix_restore_failure(first);
    return first.error_class == IXE_NONE ? 1 : -1;
}
