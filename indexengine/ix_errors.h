#pragma once
// Codes of `ix_last_op`, classes of `ix_error` and steps of `ix_error_site`.
#include <cstdint>

enum IX_OP : int16_t {
    IXOP_INIT = 1, IXOP_SHUTDOWN = 2, IXOP_CLOSE = 3, IXOP_CREATE = 4, IXOP_FLUSH = 5,
    IXOP_OPEN = 6, IXOP_LAST = 8, IXOP_NEXT = 9, IXOP_PREV = 10, IXOP_CURRENT = 11,
    IXOP_READ_KEY = 12, IXOP_KEY_LENGTH = 13, IXOP_INSERT = 14, IXOP_DELETE = 15,
    IXOP_REPLACE = 16, IXOP_FIND = 17, IXOP_FIND_EXACT = 18, IXOP_BUFFER_COUNT = 21,
    IXOP_BLOCK_SIZE = 22, IXOP_ADD_BUFFERS = 23, IXOP_REMOVE_BUFFERS = 24, IXOP_DISCARD = 25,
};

enum IX_CLASS : int16_t {
    IXE_NONE = 0,
    IXE_CREATE = 1,         // the index file could not be created
    IXE_OPEN = 2,           // the index file could not be opened (attached)
    IXE_NOT_INIT = 3,       // the engine is not initialised
    IXE_ALREADY_INIT = 4,   // already initialised; or write-back failed at shutdown
    IXE_MEMORY = 5,         // out of memory
    IXE_READ = 6,           // a block could not be read
    IXE_NEW_BLOCK = 7,      // no buffer for a new block
    IXE_WRITE = 8,          // a block could not be written
    IXE_RELEASE = 9,        // a block could not be released
    IXE_FLUSH = 10,         // flushing the file's blocks failed
    IXE_DETACH = 11,        // closing the file's block file failed
    IXE_CHECK_WORD = 12,    // the header's check word does not match
    IXE_BLOCK_SIZE = 13,    // the block size is larger than the cache's buffers
    IXE_BAD_FILE = 14,      // the IXFILE given is not open
    IXE_BAD_HANDLE = 15,    // the IXHANDLE given is not open
    IXE_CURSOR = 16,        // the cursor index is outside its leaf
    IXE_DUPLICATE = 17,     // equal key present and duplicates not allowed
    IXE_EXISTS = 18,        // the exact entry is already present
    IXE_EMPTY = 19,         // the index is empty
    IXE_DAMAGED = 20,       // a free block (or a damaged node) where a node was expected
    IXE_NOT_FOUND = 21,     // the entry was not found
    IXE_READ_ONLY = 22,     // a change through a handle on a file opened for reading only
};

enum IX_SITE : int16_t {
    IXS_CREATE = 1, IXS_OPEN = 2, IXS_SHUTDOWN = 3, IXS_SIZING = 4, IXS_DESTROY = 5,
    IXS_ALLOC_FILE = 6, IXS_READ_HEADER = 7, IXS_WRITE_HEADER = 8, IXS_HEADER_CREATE = 9,
    IXS_UNKNOWN = 10, IXS_ALLOC_HANDLE = 11, IXS_RELEASE_HANDLE = 12, IXS_CURRENT = 13,
    IXS_LAST = 14, IXS_READ_KEY = 15, IXS_NEXT = 16, IXS_PREV = 17, IXS_DETACH = 18,
    IXS_COMPARE_CURSOR = 19, IXS_SEARCH = 20, IXS_INSERT_NODE = 21, IXS_FIRST_INSERT = 22,
    IXS_ALLOC_BLOCK = 23, IXS_FIRST_LINK = 24, IXS_DELETE_EMPTY = 25, IXS_DELETE_BELOW_ROOT = 26,
    IXS_DELETE_NODE = 27, IXS_SHIFT_RIGHT = 28, IXS_SHIFT_LEFT = 29, IXS_CHOOSE_CHILD = 30,
    IXS_LEFTMOST_LEAF = 31, IXS_SET_RIGHT_LINK = 32, IXS_SET_LEFT_LINK = 33,
    IXS_MOVE_ENTRIES = 34, IXS_MERGE_LEFT = 35, IXS_TAKE_SEPARATOR = 36, IXS_GROW_ROOT = 38,
    IXS_READ_RIGHT = 39, IXS_READ_LEFT = 40, IXS_READ_COUNT = 41, IXS_RESTORE = 42,
    IXS_MEASURE_MERGE = 45, IXS_DECIDE_MERGE = 46, IXS_MERGE_NODE = 47, IXS_SHRINK_ROOT = 48,
    IXS_FLUSH = 49, IXS_READ_ONLY = 50, IXS_DISCARD = 51,
};
