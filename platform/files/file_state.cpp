// The file states and their page cache (rules in file_state.h).
#include "platform/files/file_state.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/files/host_io.h"

namespace {

// Each bit of a page's marks stands for this many bytes of it (rule 7).
constexpr uint32_t MARKED_BYTES = PAGE_SIZE / 64;

// The bits of a page's marks that stand for its `count` bytes (count > 0)
// from `within` on.
uint64_t marks_of(uint32_t within, uint32_t count) {
    const uint32_t first = within / MARKED_BYTES, width = (within + count - 1) / MARKED_BYTES - first + 1;
    return (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1) << first;
}

// A miss on the page after the last one loaded reads this many pages ahead
// in one call: physical scans of a data file become a few large reads.
constexpr uint32_t READ_AHEAD_PAGES = 32;
// Adjacent dirty pages go to the file in runs of at most this many pages.
constexpr uint32_t WRITE_RUN_PAGES = 64;
constexpr int64_t NO_STALE_BYTES = INT64_MAX;

std::unordered_map<std::string, std::unique_ptr<FILE_STATE>> states;
// Null until a transaction registers them; no file is in a transaction
// before that (see PAGE_HOOKS).
PAGE_HOOKS hooks{};
std::vector<uint8_t> read_run;  // the bytes of a read of several pages

int fail_io(const FILE_STATE* file) { return file_layer_fail(host_last_error(), file->host_path); }

// Keeps the page table ending at the last cached page, so that its last
// entry is never null. A viewed page stays in use until its views end
// (rule 6).
void forget_page(PAGE* page) {
    FILE_STATE* file = page->file;
    file->pages[page->number] = nullptr;
    --file->cached_pages;
    while (!file->pages.empty() && file->pages.back() == nullptr) file->pages.pop_back();
    page->file = nullptr;
    if (page->views > 0) page_pool_unlist(page);
    else page_pool_give_back(page);
}

// Forgets the pages at and beyond page `first`.
void forget_pages_from(FILE_STATE* file, size_t first) {
    while (file->pages.size() > first) forget_page(file->pages.back());
}

// A page to fill. When the pool is full the least recently used clean page
// leaves; when the oldest pages are all dirty, their transaction writes its
// dirty pages out first (rule 5). Null (errno set) when a spill fails or
// memory is short.
PAGE* free_page() {
    while (page_pool_pages_in_use() >= page_pool_capacity()) {
        PAGE* victim = page_pool_clean_victim();
        if (victim != nullptr) forget_page(victim);
        else if (page_pool_oldest() == nullptr) break;  // every page in use is viewed (rule 6)
        else if (hooks.spill(page_pool_oldest()->file) != 0) return nullptr;
    }
    return page_pool_take();
}

// The page takes page `number` of the file, with the bytes it has been (or
// is about to be) filled with.
PAGE* adopt(FILE_STATE* file, PAGE* page, uint32_t number) {
    page->file = file;
    page->number = number;
    page->dirty = false;
    page->marks = 0;
    if (file->pages.size() <= number) file->pages.resize(size_t{number} + 1, nullptr);
    file->pages[number] = page;
    ++file->cached_pages;
    page_pool_make_newest(page);
    return page;
}

// The file's page, made one whose bytes may change: a viewed page is
// replaced in the file by a copy, dirty as it was (rule 6). Null (errno set)
// when no page can be had for the copy.
PAGE* changeable_page(FILE_STATE* file, PAGE* page) {
    if (page->views == 0) return page;
    const uint32_t number = page->number;
    PAGE* copy = free_page();
    if (copy == nullptr) return nullptr;
    // Making room may have let the page go; it was clean then, as the disk.
    const bool dirty = page->file == file && page->dirty;
    std::memcpy(copy->data, page->data, PAGE_SIZE);
    if (page->file == file) forget_page(page);
    adopt(file, copy, number);
    copy->dirty = dirty;
    return copy;
}

// Bytes of page `number` that the disk holds as current contents.
uint32_t disk_bytes_of(const FILE_STATE* file, uint32_t number) {
    return page_bytes_below(std::min(file->disk_length, file->stale_from), number);
}

// Reads pages first .. first + count - 1 (none of them cached, count at most
// READ_AHEAD_PAGES) in one call: a single page straight into its bytes, a
// run through `read_run`.
int load_pages(FILE_STATE* file, uint32_t first, uint32_t count) {
    PAGE* loaded[READ_AHEAD_PAGES];
    const auto give_all_back = [&loaded](uint32_t taken) {
        for (uint32_t i = 0; i < taken; ++i) page_pool_give_back(loaded[i]);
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
    if (through_run) read_run.resize(static_cast<size_t>(bytes));
    const int64_t got =
        bytes == 0 ? 0 : host_pread(file->fd, through_run ? read_run.data() : loaded[0]->data, bytes, page_start(first));
    if (got < 0) {
        fail_io(file);
        give_all_back(count);
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t at = int64_t{i} * PAGE_SIZE;
        const auto held = static_cast<size_t>(std::clamp<int64_t>(got - at, 0, PAGE_SIZE));
        if (through_run && held > 0) std::memcpy(loaded[i]->data, read_run.data() + at, held);
        std::memset(loaded[i]->data + held, 0, PAGE_SIZE - held);
        adopt(file, loaded[i], first + i);
    }
    return 0;
}

// The cached page, loaded when missing (reading ahead when `sequential` and
// the miss continues the last load). Null on failure.
PAGE* page_of(FILE_STATE* file, uint32_t number, bool sequential) {
    if (PAGE* cached = file_state_cached(file, number)) {
        page_pool_make_newest(cached);
        return cached;
    }
    uint32_t count = 1;
    if (sequential && number == file->next_sequential_page) {
        while (count < READ_AHEAD_PAGES && count < page_pool_capacity() / 2 &&
               file_state_cached(file, number + count) == nullptr && disk_bytes_of(file, number + count) > 0)
            ++count;
    }
    if (load_pages(file, number, count) != 0) return nullptr;
    file->next_sequential_page = number + count;
    return file->pages[number];
}

// The page that the new end cuts keeps its bytes below it only (rule 1).
// -1 (errno set), with no page changed, when it is viewed and no copy can be
// had.
int drop_pages_from(FILE_STATE* file, int64_t length) {
    const auto last = static_cast<uint32_t>(length / PAGE_SIZE);
    const uint32_t keep = page_bytes_below(length, last);
    PAGE* boundary = keep > 0 ? file_state_cached(file, last) : nullptr;
    if (boundary != nullptr && (boundary = changeable_page(file, boundary)) == nullptr) return -1;
    forget_pages_from(file, static_cast<size_t>((length + PAGE_SIZE - 1) / PAGE_SIZE));
    if (boundary != nullptr) {
        std::memset(boundary->data + keep, 0, PAGE_SIZE - keep);
        boundary->marks &= ~marks_of(keep, PAGE_SIZE - keep);
    }
    return 0;
}

// The part of a byte range that lies in one page.
struct PAGE_PIECE {
    uint32_t number;  // the page
    uint32_t within;  // where the piece starts in the page
    uint32_t done;    // bytes of the range before the piece
    uint32_t count;
    int64_t end;      // the file offset just after the piece
};

// Calls `each(piece)` for the pieces of the `count` bytes at `offset`, in
// order, and stops at the first call that does not return 0. 0, or -1.
template <typename EACH>
int for_each_page_piece(int64_t offset, uint32_t count, EACH each) {
    for (uint32_t done = 0; done < count;) {
        const int64_t at = offset + done;
        const auto number = static_cast<uint32_t>(at / PAGE_SIZE);
        const auto within = static_cast<uint32_t>(at - page_start(number));
        const uint32_t piece = std::min(count - done, PAGE_SIZE - within);
        if (each(PAGE_PIECE{number, within, done, piece, at + piece}) != 0) return -1;
        done += piece;
    }
    return 0;
}

// Outside a transaction (rule 4): the file first, then any cached page.
int64_t write_through(FILE_STATE* file, const uint8_t* buffer, uint32_t count, int64_t offset) {
    if (host_pwrite(file->fd, buffer, count, offset) < 0) return fail_io(file);
    // A viewed page is let go rather than changed (rule 6); it is clean, and
    // the disk now holds its new bytes.
    for_each_page_piece(offset, count, [file, buffer](const PAGE_PIECE& piece) {
        PAGE* cached = file_state_cached(file, piece.number);
        if (cached != nullptr && cached->views > 0) forget_page(cached);
        else if (cached != nullptr) {
            std::memcpy(cached->data + piece.within, buffer + piece.done, piece.count);
            cached->marks &= ~marks_of(piece.within, piece.count);
        }
        return 0;
    });
    file->length = std::max(file->length, offset + count);
    file->disk_length = std::max(file->disk_length, offset + count);
    return count;
}

// Inside a transaction: the piece changes its page, which becomes dirty
// after the hook has seen its original bytes (rule 3). A piece that leaves
// the page as it was changes nothing unless it extends the file.
int change_page(FILE_STATE* file, const PAGE_PIECE& piece, const uint8_t* bytes) {
    PAGE* page = page_of(file, piece.number, false);
    if (page == nullptr) return -1;
    if (piece.end > file->length || std::memcmp(page->data + piece.within, bytes, piece.count) != 0) {
        page = changeable_page(file, page);
        if (page == nullptr) return file_layer_fail(errno, file->host_path);
        if (!page->dirty && hooks.before_change(file, piece.number, page->data) != 0) return -1;
        std::memcpy(page->data + piece.within, bytes, piece.count);
        page->dirty = true;
        page->marks &= ~marks_of(piece.within, piece.count);
    }
    file->length = std::max(file->length, piece.end);
    return 0;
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
        return file_layer_fail(error, file->host_path);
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
    const int read = for_each_page_piece(offset, wanted, [file, buffer](const PAGE_PIECE& piece) {
        const PAGE* page = page_of(file, piece.number, true);
        if (page == nullptr) return -1;
        std::memcpy(buffer + piece.done, page->data + piece.within, piece.count);
        return 0;
    });
    return read == 0 ? int64_t{wanted} : -1;
}

int64_t file_state_write(FILE_STATE* file, const uint8_t* buffer, uint32_t count, int64_t offset) {
    if (!file->writable) return file_layer_fail(EBADF, file->host_path);
    if (file->transaction == nullptr) return write_through(file, buffer, count, offset);
    const int written = for_each_page_piece(offset, count, [file, buffer](const PAGE_PIECE& piece) {
        return change_page(file, piece, buffer + piece.done);
    });
    return written == 0 ? int64_t{count} : -1;
}

int file_state_truncate(FILE_STATE* file, int64_t length) {
    if (!file->writable) return file_layer_fail(EBADF, file->host_path);
    if (file->transaction == nullptr) {
        if (host_truncate(file->fd, length) != 0) return fail_io(file);
        file->length = file->disk_length = length;
        // A page that cannot be cut in place goes; the disk holds its bytes.
        if (drop_pages_from(file, length) != 0) forget_pages_from(file, static_cast<size_t>(length / PAGE_SIZE));
        return 0;
    }
    if (length < file->length && hooks.before_truncate(file, length) != 0) return -1;
    if (drop_pages_from(file, length) != 0) return file_layer_fail(errno, file->host_path);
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

uint32_t file_state_page_bytes(const FILE_STATE* file, uint32_t number) { return page_bytes_below(file->length, number); }

int file_state_view(FILE_STATE* file, int64_t offset, uint32_t count, DOS_VIEW* view) {
    if (offset < 0 || count == 0 || offset + count > file->length) return 0;
    const auto number = static_cast<uint32_t>(offset / PAGE_SIZE);
    const auto within = static_cast<uint32_t>(offset - page_start(number));
    if (within + count > PAGE_SIZE) return 0;
    PAGE* page = page_of(file, number, true);
    if (page == nullptr) return -1;
    ++page->views;
    *view = DOS_VIEW{page->data + within, page, count};
    return 1;
}

void file_state_end_view(const DOS_VIEW& view) {
    PAGE* page = view.page;
    if (--page->views == 0 && page->file == nullptr) page_pool_give_back(page);
}

namespace {

uint64_t marks_of(const DOS_VIEW& view) {
    return marks_of(static_cast<uint32_t>(view.bytes - view.page->data), view.count);
}

}  // namespace

bool file_state_view_marked(const DOS_VIEW& view) {
    const uint64_t marks = marks_of(view);
    return (view.page->marks & marks) == marks;
}

void file_state_mark_view(const DOS_VIEW& view) { view.page->marks |= marks_of(view); }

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

void file_state_set_cache_bytes(uint64_t bytes) {
    page_pool_set_bytes(bytes);
    while (page_pool_pages_in_use() > page_pool_capacity() && page_pool_oldest() != nullptr) {
        PAGE* victim = page_pool_oldest();
        if (victim->dirty && hooks.spill(victim->file) != 0) break;
        forget_page(victim);
    }
    // The memory of unused pages goes back once no page is in use.
    page_pool_trim();
}

void file_state_set_hooks(const PAGE_HOOKS& registered) { hooks = registered; }
