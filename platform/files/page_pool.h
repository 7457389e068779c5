#pragma once
// The pool of cached pages shared by every file state (file_state.h): the
// pages' memory, allocated a chunk at a time, and the recency list that
// says which page leaves first. Internal to the file layer.
//
// The pool knows a page's owner only as a pointer. What a page leaving
// means for its file (its slot in the file's page table, a transaction's
// dirty pages written out first) is the cache's, in file_state.cpp.
//
// Rules:
//  1. A page is spare (in no list, owned by no file) or in use. A page in
//     use is in the recency list once it holds a file's bytes; between
//     page_pool_take and page_pool_make_newest it is in none, and so is a
//     page that its file let go while it is viewed (page_pool_unlist).
//  2. The capacity is counted in pages, four at the least; the cache lets
//     a page go before it takes one beyond the capacity.
#include <algorithm>
#include <cstdint>

constexpr uint32_t PAGE_SIZE = 4096;

// The file offset of page `number`.
constexpr int64_t page_start(uint32_t number) { return int64_t{number} * PAGE_SIZE; }

// Bytes of page `number` that lie below `length`: PAGE_SIZE for a page
// wholly inside, 0 for one wholly beyond.
constexpr uint32_t page_bytes_below(int64_t length, uint32_t number) {
    return static_cast<uint32_t>(std::clamp<int64_t>(length - page_start(number), 0, PAGE_SIZE));
}

struct FILE_STATE;

// A page's bookkeeping lives apart from its bytes, so that the recency list
// and the page tables stay in few cache lines however large the pool grows.
struct PAGE {
    PAGE* older;  // towards the least recently used end of the pool
    PAGE* newer;
    FILE_STATE* file;
    uint32_t number;
    bool dirty;
    uint8_t* data;  // PAGE_SIZE bytes, owned by the pool
    uint32_t views;  // views that read `data` in place (file_state.h, rule 6)
    uint64_t marks;  // the viewers' notes on `data` as it is (rule 7 there)
};

// A spare page, made in use (rule 1). Null with errno ENOMEM when memory is
// short.
PAGE* page_pool_take();
// A page in use back among the spares; it leaves the recency list if it is
// in it.
void page_pool_give_back(PAGE* page);
// The page leaves the recency list and stays in use: a page that its file
// let go while views still read it, given back when the last one ends.
void page_pool_unlist(PAGE* page);
// The page becomes the most recently used, entering the list if it is in
// none.
void page_pool_make_newest(PAGE* page);
// The least recently used page, or null when the list is empty.
PAGE* page_pool_oldest();
// The least recently used clean page among the oldest ones, or null when
// they are all dirty (or the list is empty).
PAGE* page_pool_clean_victim();
uint64_t page_pool_pages_in_use();
uint64_t page_pool_capacity();  // in pages

// The capacity for `bytes` (rule 2); the pages in use are not touched.
void page_pool_set_bytes(uint64_t bytes);
uint64_t page_pool_bytes();
// Hands the memory of every page back to the host when none is in use.
void page_pool_trim();
