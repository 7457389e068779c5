// The file states and their page cache (rules in file_state.h).
#include "platform/files/file_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/files/host_io.h"

namespace {

// A miss on the page after the last one loaded reads this many pages ahead
// in one call: physical scans of a data file become a few large reads.
constexpr uint32_t READ_AHEAD_PAGES = 32;
// Adjacent dirty pages go to the file in runs of at most this many pages.
constexpr uint32_t WRITE_RUN_PAGES = 64;
constexpr uint64_t MIN_POOL_PAGES = 4;
constexpr uint64_t DEFAULT_POOL_BYTES = 64ull << 20;
constexpr int64_t NO_STALE_BYTES = INT64_MAX;

uint64_t pages_for(uint64_t bytes) { return std::max<uint64_t>(bytes / PAGE_SIZE, MIN_POOL_PAGES); }

// The pool's size at start: DEFAULT_POOL_BYTES, unless the environment
// variable DOS_PAGE_CACHE_BYTES gives another (0 for the smallest pool, as
// the second run of the tests uses it). Read once, before main.
uint64_t starting_capacity() {
    const char* bytes = std::getenv("DOS_PAGE_CACHE_BYTES");
    if (bytes == nullptr || *bytes == '\0') return pages_for(DEFAULT_POOL_BYTES);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(bytes, &end, 10);
    return *end == '\0' ? pages_for(value) : pages_for(DEFAULT_POOL_BYTES);
}

// Pages are allocated PAGES_PER_CHUNK at a time: their bookkeeping side by
// side, their bytes in one aligned block of their own that the host may back
// with one large page (fewer page faults and TLB misses than 512 small ones).
constexpr size_t CHUNK_BYTES = size_t{2} << 20;
constexpr uint32_t PAGES_PER_CHUNK = CHUNK_BYTES / PAGE_SIZE;

struct FREE_BYTES {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct PAGE_CHUNK {
    PAGE pages[PAGES_PER_CHUNK];
    std::unique_ptr<uint8_t, FREE_BYTES> bytes;
};

// The bytes of a chunk, or null when memory is short.
uint8_t* chunk_bytes() {
    auto* bytes = static_cast<uint8_t*>(std::aligned_alloc(CHUNK_BYTES, CHUNK_BYTES));
    if (bytes != nullptr) madvise(bytes, CHUNK_BYTES, MADV_HUGEPAGE);  // advice only: its failure changes nothing
    return bytes;
}

struct PAGE_POOL {
    PAGE* oldest = nullptr;
    PAGE* newest = nullptr;
    uint64_t count = 0;
    uint64_t capacity = starting_capacity();
    std::vector<PAGE*> spare;  // pages allocated and unused
    std::vector<std::unique_ptr<PAGE_CHUNK>> chunks;
    std::vector<uint8_t> run;  // the bytes of a read of several pages
};

PAGE_POOL pool;
std::unordered_map<std::string, std::unique_ptr<FILE_STATE>> states;

int64_t page_start(uint32_t number) { return int64_t{number} * PAGE_SIZE; }

void unlink_page(PAGE* page) {
    if (page->older) page->older->newer = page->newer;
    else pool.oldest = page->newer;
    if (page->newer) page->newer->older = page->older;
    else pool.newest = page->older;
    page->older = page->newer = nullptr;
}

void make_newest(PAGE* page) {
    if (pool.newest == page) return;
    if (page->older || page->newer || pool.oldest == page) unlink_page(page);
    page->older = pool.newest;
    if (pool.newest) pool.newest->newer = page;
    else pool.oldest = page;
    pool.newest = page;
}

void give_back(PAGE* page) {
    --pool.count;
    pool.spare.push_back(page);
}

// Keeps the page table ending at the last cached page, so that its last
// entry is never null.
void forget_page(PAGE* page) {
    unlink_page(page);
    FILE_STATE* file = page->file;
    file->pages[page->number] = nullptr;
    --file->cached_pages;
    while (!file->pages.empty() && file->pages.back() == nullptr) file->pages.pop_back();
    page->file = nullptr;
    give_back(page);
}

// Forgets the pages at and beyond page `first`.
void forget_pages_from(FILE_STATE* file, size_t first) {
    while (file->pages.size() > first) forget_page(file->pages.back());
}

// A page to fill, taken from the spares, newly allocated, or freed from the
// least recently used end; null (errno set) when a spill fails or memory is
// short.
PAGE* free_page() {
    while (pool.count >= pool.capacity) {
        PAGE* victim = pool.oldest;
        for (int looked = 0; victim != nullptr && victim->dirty && looked < 64; ++looked) victim = victim->newer;
        if (victim == nullptr || victim->dirty) {
            if (journal_spill(pool.oldest->file->transaction) != 0) return nullptr;
            continue;
        }
        forget_page(victim);
    }
    if (pool.spare.empty()) {
        auto chunk = std::make_unique<PAGE_CHUNK>();
        chunk->bytes.reset(chunk_bytes());
        if (!chunk->bytes) {
            errno = ENOMEM;
            return nullptr;
        }
        for (uint32_t i = PAGES_PER_CHUNK; i-- > 0;) {
            chunk->pages[i] = PAGE{nullptr, nullptr, nullptr, 0, false, chunk->bytes.get() + size_t{i} * PAGE_SIZE};
            pool.spare.push_back(&chunk->pages[i]);
        }
        pool.chunks.push_back(std::move(chunk));
    }
    PAGE* page = pool.spare.back();
    pool.spare.pop_back();
    ++pool.count;
    return page;
}

PAGE* adopt(FILE_STATE* file, PAGE* page, uint32_t number) {
    page->file = file;
    page->number = number;
    page->dirty = false;
    if (file->pages.size() <= number) file->pages.resize(size_t{number} + 1, nullptr);
    file->pages[number] = page;
    ++file->cached_pages;
    make_newest(page);
    return page;
}

// Bytes of page `number` that the disk holds as current contents.
uint32_t disk_bytes_of(const FILE_STATE* file, uint32_t number) {
    const int64_t valid = std::min(file->disk_length, file->stale_from) - page_start(number);
    return static_cast<uint32_t>(std::clamp<int64_t>(valid, 0, PAGE_SIZE));
}

// Reads pages first .. first + count - 1 (none of them cached, count at most
// READ_AHEAD_PAGES) in one call: a single page straight into its bytes, a
// run through the pool's buffer.
int load_pages(FILE_STATE* file, uint32_t first, uint32_t count) {
    PAGE* loaded[READ_AHEAD_PAGES];
    const auto give_all_back = [&loaded](uint32_t taken) {
        for (uint32_t i = 0; i < taken; ++i) give_back(loaded[i]);
    };
    for (uint32_t i = 0; i < count; ++i) {
        loaded[i] = free_page();
        if (loaded[i] == nullptr) {
            file_layer_fail(errno, file->host_path);
            give_all_back(i);
            return -1;
        }
    }
    uint32_t on_disk = 0;
    while (on_disk < count && disk_bytes_of(file, first + on_disk) > 0) ++on_disk;
    const uint64_t bytes = on_disk == 0 ? 0 : uint64_t{on_disk - 1} * PAGE_SIZE + disk_bytes_of(file, first + on_disk - 1);
    const bool through_run = count > 1;
    if (through_run) pool.run.resize(static_cast<size_t>(bytes));
    const int64_t got =
        bytes == 0 ? 0 : host_pread(file->fd, through_run ? pool.run.data() : loaded[0]->data, bytes, page_start(first));
    if (got < 0) {
        file_layer_fail(host_last_error(), file->host_path);
        give_all_back(count);
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t at = int64_t{i} * PAGE_SIZE;
        const auto held = static_cast<size_t>(std::clamp<int64_t>(got - at, 0, PAGE_SIZE));
        if (through_run && held > 0) std::memcpy(loaded[i]->data, pool.run.data() + at, held);
        std::memset(loaded[i]->data + held, 0, PAGE_SIZE - held);
        adopt(file, loaded[i], first + i);
    }
    return 0;
}

// The cached page, loaded when missing (reading ahead when `sequential` and
// the miss continues the last load). Null on failure.
PAGE* page_of(FILE_STATE* file, uint32_t number, bool sequential) {
    if (PAGE* cached = file_state_cached(file, number)) {
        make_newest(cached);
        return cached;
    }
    uint32_t count = 1;
    if (sequential && number == file->next_sequential_page) {
        while (count < READ_AHEAD_PAGES && count < pool.capacity / 2 && file_state_cached(file, number + count) == nullptr &&
               disk_bytes_of(file, number + count) > 0)
            ++count;
    }
    if (load_pages(file, number, count) != 0) return nullptr;
    file->next_sequential_page = number + count;
    return file->pages[number];
}

void drop_pages_from(FILE_STATE* file, int64_t length) {
    const auto last = static_cast<uint32_t>(length / PAGE_SIZE);
    forget_pages_from(file, static_cast<size_t>((length + PAGE_SIZE - 1) / PAGE_SIZE));
    if (PAGE* boundary = file_state_cached(file, last)) {
        const auto keep = static_cast<size_t>(length - page_start(last));
        std::memset(boundary->data + keep, 0, PAGE_SIZE - keep);
    }
}

int fail_io(const FILE_STATE* file) {
    file_layer_fail(host_last_error(), file->host_path);
    return -1;
}

}  // namespace

FILE_STATE* file_state_find(const std::string& host_path) {
    auto found = states.find(host_path);
    return found == states.end() ? nullptr : found->second.get();
}

FILE_STATE* file_state_get(const std::string& host_path) {
    if (FILE_STATE* file = file_state_find(host_path)) return file;
    auto made = std::make_unique<FILE_STATE>();
    made->host_path = host_path;
    made->fd = -1;
    made->lock_type = F_UNLCK;
    made->transaction_slot = -1;
    made->stale_from = NO_STALE_BYTES;
    FILE_STATE* file = made.get();
    states[host_path] = std::move(made);
    return file;
}

int file_state_open(FILE_STATE* file, bool writable, bool create) {
    if (file->fd >= 0 && (file->writable || !writable)) return 0;
    const int flags = (writable ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0);
    const int fd = host_open(file->host_path.c_str(), flags);
    if (fd < 0) return fail_io(file);
    struct stat status{};
    if (host_fstat(fd, &status) != 0) {
        const int error = host_last_error();
        host_close(fd);
        file_layer_fail(error, file->host_path);
        return -1;
    }
    if (file->fd >= 0) host_close(file->fd);  // a lock held on it goes with it
    file->fd = fd;
    file->writable = writable;
    if (file->cached_pages == 0) file->length = file->disk_length = status.st_size;
    if (file->lock_type != F_UNLCK && host_lock(fd, file->lock_type) != 0) {
        file->lock_type = F_UNLCK;
        return fail_io(file);
    }
    return 0;
}

void file_state_release(FILE_STATE* file) {
    if (file->handle_count > 0 || file->lock_type != F_UNLCK || file->transaction != nullptr) return;
    forget_pages_from(file, 0);
    file->stale_from = NO_STALE_BYTES;
    if (file->fd >= 0) host_close(file->fd);
    states.erase(file->host_path);
}

int64_t file_state_read(FILE_STATE* file, uint8_t* buffer, uint32_t count, int64_t offset) {
    if (offset >= file->length) return 0;
    const auto wanted = static_cast<uint32_t>(std::min<int64_t>(count, file->length - offset));
    uint32_t done = 0;
    while (done < wanted) {
        const int64_t at = offset + done;
        const auto number = static_cast<uint32_t>(at / PAGE_SIZE);
        PAGE* page = page_of(file, number, true);
        if (page == nullptr) return -1;
        const auto within = static_cast<uint32_t>(at - page_start(number));
        const uint32_t piece = std::min(wanted - done, PAGE_SIZE - within);
        std::memcpy(buffer + done, page->data + within, piece);
        done += piece;
    }
    return done;
}

int64_t file_state_write(FILE_STATE* file, const uint8_t* buffer, uint32_t count, int64_t offset) {
    if (!file->writable) {
        file_layer_fail(EBADF, file->host_path);
        return -1;
    }
    const int64_t end = offset + count;
    if (file->transaction == nullptr) {
        if (host_pwrite(file->fd, buffer, count, offset) < 0) return fail_io(file);
        for (int64_t at = offset; at < end;) {
            const auto number = static_cast<uint32_t>(at / PAGE_SIZE);
            const auto within = static_cast<uint32_t>(at - page_start(number));
            const auto piece = static_cast<uint32_t>(std::min<int64_t>(end - at, PAGE_SIZE - within));
            if (PAGE* cached = file_state_cached(file, number)) std::memcpy(cached->data + within, buffer + (at - offset), piece);
            at += piece;
        }
        file->length = std::max(file->length, end);
        file->disk_length = std::max(file->disk_length, end);
        return count;
    }
    for (int64_t at = offset; at < end;) {
        const auto number = static_cast<uint32_t>(at / PAGE_SIZE);
        const auto within = static_cast<uint32_t>(at - page_start(number));
        const auto piece = static_cast<uint32_t>(std::min<int64_t>(end - at, PAGE_SIZE - within));
        const uint8_t* bytes = buffer + (at - offset);
        PAGE* page = page_of(file, number, false);
        if (page == nullptr) return -1;
        const bool extends = at + piece > file->length;
        if (extends || std::memcmp(page->data + within, bytes, piece) != 0) {
            if (!page->dirty &&
                journal_before_change(file->transaction, file->transaction_slot, number, page->data) != 0)
                return -1;
            std::memcpy(page->data + within, bytes, piece);
            page->dirty = true;
        }
        file->length = std::max(file->length, at + piece);
        at += piece;
    }
    return count;
}

int file_state_truncate(FILE_STATE* file, int64_t length) {
    if (!file->writable) {
        file_layer_fail(EBADF, file->host_path);
        return -1;
    }
    if (file->transaction == nullptr) {
        if (host_truncate(file->fd, length) != 0) return fail_io(file);
        drop_pages_from(file, length);
        file->length = file->disk_length = length;
        return 0;
    }
    if (length < file->length &&
        journal_before_truncate(file->transaction, file->transaction_slot, file, length) != 0)
        return -1;
    drop_pages_from(file, length);
    if (length < std::min(file->disk_length, file->stale_from)) file->stale_from = length;
    file->length = length;
    return 0;
}

int file_state_drop_pages(FILE_STATE* file) {
    forget_pages_from(file, 0);
    file->stale_from = NO_STALE_BYTES;
    file->next_sequential_page = 0;
    if (file->fd < 0) return 0;
    struct stat status{};
    if (host_fstat(file->fd, &status) != 0) return fail_io(file);
    file->length = file->disk_length = status.st_size;
    return 0;
}

std::vector<PAGE*> file_state_dirty_pages(FILE_STATE* file) {
    std::vector<PAGE*> dirty;
    for (PAGE* page : file->pages)
        if (page != nullptr && page->dirty) dirty.push_back(page);
    return dirty;
}

uint32_t file_state_page_bytes(const FILE_STATE* file, uint32_t number) {
    return static_cast<uint32_t>(std::clamp<int64_t>(file->length - page_start(number), 0, PAGE_SIZE));
}

int file_state_write_dirty(FILE_STATE* file) {
    const int64_t stale = file->stale_from;
    if (stale < file->disk_length) {
        if (host_truncate(file->fd, stale) != 0) return fail_io(file);
        file->disk_length = stale;
    }
    file->stale_from = NO_STALE_BYTES;
    const std::vector<PAGE*> dirty = file_state_dirty_pages(file);
    std::vector<uint8_t> run;
    for (size_t i = 0; i < dirty.size();) {
        size_t j = i + 1;
        while (j < dirty.size() && j - i < WRITE_RUN_PAGES && dirty[j]->number == dirty[j - 1]->number + 1 &&
               file_state_page_bytes(file, dirty[j - 1]->number) == PAGE_SIZE)
            ++j;
        run.clear();
        for (size_t k = i; k < j; ++k)
            run.insert(run.end(), dirty[k]->data, dirty[k]->data + file_state_page_bytes(file, dirty[k]->number));
        const int64_t at = page_start(dirty[i]->number);
        if (!run.empty() && host_pwrite(file->fd, run.data(), run.size(), at) < 0) return fail_io(file);
        for (size_t k = i; k < j; ++k) dirty[k]->dirty = false;
        file->disk_length = std::max(file->disk_length, at + static_cast<int64_t>(run.size()));
        i = j;
    }
    if (file->disk_length != file->length) {
        if (host_truncate(file->fd, file->length) != 0) return fail_io(file);
        file->disk_length = file->length;
    }
    return 0;
}

void page_pool_set_bytes(uint64_t bytes) {
    pool.capacity = pages_for(bytes);
    while (pool.count > pool.capacity && pool.oldest != nullptr) {
        PAGE* victim = pool.oldest;
        if (victim->dirty && journal_spill(victim->file->transaction) != 0) break;
        forget_page(victim);
    }
    // The memory of unused pages goes back once no page is in use.
    if (pool.count == 0) {
        pool.spare.clear();
        pool.chunks.clear();
    }
}

uint64_t page_pool_bytes() { return pool.capacity * PAGE_SIZE; }
