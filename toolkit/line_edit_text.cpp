// Changes to the line editor's text: opening a gap, deleting, inserting or
// overwriting a typed character, and pasting. Literal characters never move:
// a gap or a deletion stops at the first literal after the cursor.
#include <cstring>

#include "toolkit/keyboard.h"
#include "toolkit/line_edit_ops.h"

namespace {

bool has_literals(const EDITCTL* e) { return e->literals != nullptr && e->literals[0] != 0; }

}  // namespace

void edit_terminate(EDITCTL* e) {
    char* b = e->buffer;
    b[e->max_len] = 0;
    size_t end = std::strlen(b);
    std::memset(b + end, 0, e->max_len - end);
}

int16_t edit_open_gap(EDITCTL* e) {
    char* b = e->buffer;
    int16_t result = (std::strlen(b) + 1 >= e->max_len && !has_literals(e)) ? RESULT_FULL : RESULT_NONE;
    e->modified = 1;
    int p = e->pos;
    while (b[p] != 0 && !edit_is_literal(e, p)) ++p;
    if (p >= e->max_len) p = e->max_len - 1;
    if (p >= 0 && edit_is_literal(e, p)) --p;
    for (int i = p; i > e->pos; --i) b[i] = b[i - 1];
    return result;
}

int16_t edit_delete(EDITCTL* e) {
    char* b = e->buffer;
    int p = e->pos;
    if (b[p] == 0) return RESULT_DELETE_AT_END;
    while (b[p + 1] != 0 && !edit_is_literal(e, p + 1)) {
        b[p] = b[p + 1];
        ++p;
    }
    b[p] = b[p + 1] != 0 ? ' ' : 0;
    e->modified = 1;
    return RESULT_NONE;
}

namespace {

// How a key stands to the text: it types c, or it ends the run unhandled
// (a key of the cursor block, an Alt key without a letter, an extra exit
// character; last_key then holds it), or the class refuses it.
enum TYPED_KIND { TYPES, EXITS, REFUSED };

TYPED_KIND typed(const EDITCTL* e, uint16_t key, uint8_t* c) {
    *c = 0;
    if (key_is_enhanced(key)) return EXITS;
    if (key_char(key) == 0) {
        key = alt_translate(key);
        if (key > 0xFF) return EXITS;
    }
    const uint8_t character = key_char(key);
    const bool extra = e->extra_chars != nullptr && character != 0 &&
                       std::strchr(e->extra_chars, static_cast<char>(character)) != nullptr;
    if (extra && e->extra_exits == 1) return EXITS;
    *c = extra ? character : char_filter(key, e->char_class);
    return *c == 0 ? REFUSED : TYPES;
}

}  // namespace

uint8_t edit_typed_char(const EDITCTL* e, uint16_t key) {
    uint8_t c = 0;
    typed(e, key, &c);
    return c;
}

void edit_clear(EDITCTL* e) {
    std::memset(e->buffer, 0, e->max_len + 1u);
    e->pos = e->scroll = 0;
    e->modified = 1;
}

int16_t edit_insert_char(EDITCTL* e, uint16_t key) {
    uint8_t c = 0;
    const TYPED_KIND kind = typed(e, key, &c);
    if (kind != TYPES) {
        // A key that ends the run stays in last_key; a refused one leaves 0.
        e->last_key = kind == EXITS ? key : 0;
        return RESULT_UNHANDLED;
    }
    // A field of no length holds no character.
    if (e->max_len == 0) return RESULT_AT_END;
    // In insert mode a text of max_len characters loses its last character
    // to the gap: the typed one is always placed, and RESULT_FULL tells the
    // caller that the text is full.
    int16_t gap = e->insert == 1 ? edit_open_gap(e) : RESULT_NONE;
    e->modified = 1;
    e->buffer[e->pos] = static_cast<char>(c);
    int16_t moved = edit_right(e);
    return (gap == RESULT_FULL && moved != RESULT_AT_END) ? RESULT_FULL : moved;
}

namespace {

std::string paste_rest;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The pasted text with each run of line ends made one space, so that the
// last word of a line and the first of the next stay apart; none at either
// end of the paste, nor beside a space it already has.
std::string lines_joined(const std::string& text) {
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!is_line_end(text[i])) {
            joined.push_back(text[i]);
            continue;
        }
        while (i + 1 < text.size() && is_line_end(text[i + 1])) ++i;
        const bool at_an_end = joined.empty() || i + 1 == text.size();
        if (!at_an_end && joined.back() != ' ' && text[i + 1] != ' ') joined.push_back(' ');
    }
    return joined;
}

}  // namespace

int16_t edit_paste(EDITCTL* e, const std::string& text) {
    const std::string joined = lines_joined(text);
    paste_rest.clear();
    for (size_t i = 0; i < joined.size(); ++i) {
        const bool full = e->max_len == 0 || (e->insert == 1 && std::strlen(e->buffer) >= e->max_len);
        if (!full && edit_insert_char(e, static_cast<uint8_t>(joined[i])) != RESULT_AT_END) continue;
        // Stopped: by a full text before this character, or at the last
        // position with this one.
        paste_rest = joined.substr(full ? i : i + 1);
        break;
    }
    if (paste_rest.empty()) return RESULT_NONE;
    e->last_key = KEY_WORD_PASTE;
    return RESULT_FULL;
}

const std::string& edit_paste_rest() { return paste_rest; }
