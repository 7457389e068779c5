// The page pool: chunks of pages and their recency list (rules in
// page_pool.h).
#include "platform/files/page_pool.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t MIN_POOL_PAGES = 4;
constexpr uint64_t DEFAULT_POOL_BYTES = 64ull << 20;
// A victim is looked for among this many of the least recently used pages.
constexpr int VICTIM_SEARCH_PAGES = 64;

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
    uint64_t in_use = 0;
    uint64_t capacity = starting_capacity();
    std::vector<PAGE*> spare;
    std::vector<std::unique_ptr<PAGE_CHUNK>> chunks;
};

PAGE_POOL pool;

bool listed(const PAGE* page) { return page->older != nullptr || page->newer != nullptr || pool.oldest == page; }

void unlink_page(PAGE* page) {
    if (page->older) page->older->newer = page->newer;
    else pool.oldest = page->newer;
    if (page->newer) page->newer->older = page->older;
    else pool.newest = page->older;
    page->older = page->newer = nullptr;
}

// Adds a chunk of spare pages. False when memory is short.
bool add_chunk() {
    auto chunk = std::make_unique<PAGE_CHUNK>();
    chunk->bytes.reset(chunk_bytes());
    if (!chunk->bytes) return false;
    for (uint32_t i = PAGES_PER_CHUNK; i-- > 0;) {
        chunk->pages[i] = PAGE{nullptr, nullptr, nullptr, 0, false, chunk->bytes.get() + size_t{i} * PAGE_SIZE, 0, 0};
        pool.spare.push_back(&chunk->pages[i]);
    }
    pool.chunks.push_back(std::move(chunk));
    return true;
}

}  // namespace

PAGE* page_pool_take() {
    if (pool.spare.empty() && !add_chunk()) {
        errno = ENOMEM;
        return nullptr;
    }
    PAGE* page = pool.spare.back();
    pool.spare.pop_back();
    ++pool.in_use;
    return page;
}

void page_pool_give_back(PAGE* page) {
    if (listed(page)) unlink_page(page);
    --pool.in_use;
    pool.spare.push_back(page);
}

void page_pool_unlist(PAGE* page) {
    if (listed(page)) unlink_page(page);
}

void page_pool_make_newest(PAGE* page) {
    if (pool.newest == page) return;
    if (listed(page)) unlink_page(page);
    page->older = pool.newest;
    if (pool.newest) pool.newest->newer = page;
    else pool.oldest = page;
    pool.newest = page;
}

PAGE* page_pool_oldest() { return pool.oldest; }

PAGE* page_pool_clean_victim() {
    PAGE* victim = pool.oldest;
    for (int looked = 0; victim != nullptr && victim->dirty && looked < VICTIM_SEARCH_PAGES; ++looked)
        victim = victim->newer;
    return victim != nullptr && !victim->dirty ? victim : nullptr;
}

uint64_t page_pool_pages_in_use() { return pool.in_use; }

uint64_t page_pool_capacity() { return pool.capacity; }

void page_pool_set_bytes(uint64_t bytes) { pool.capacity = pages_for(bytes); }

uint64_t page_pool_bytes() { return pool.capacity * PAGE_SIZE; }

void page_pool_trim() {
    if (pool.in_use > 0) return;
    pool.spare.clear();
    pool.chunks.clear();
}
