#include "editor/question_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/question_numbers.h"
#include "editor/question_window.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "forms/text_prompt.h"
#include "toolkit/keyboard.h"
#include "toolkit/list.h"
#include "toolkit/screen.h"

namespace {

// The list's frame: twenty rows of 74 characters.
constexpr int16_t LIST_TOP = 1;
constexpr int16_t LIST_LEFT = 2;
constexpr int16_t LIST_BOTTOM = 22;
constexpr int16_t LIST_RIGHT = 77;
constexpr size_t WINDOW_ROWS = LIST_BOTTOM - LIST_TOP - 1;

// The search line below the list.
constexpr int SEARCH_ROW = 23;
constexpr int SEARCH_COL = 8;
constexpr size_t SEARCH_WIDTH = 60;
constexpr int STATUS_COL = SEARCH_COL + static_cast<int>(SEARCH_WIDTH) + 1;

// Keys that the list hands back instead of moving within its window.
const uint16_t LIST_KEYS[] = {KEY_ESC,
                              KEY_ENTER,
                              KEY_PAD_ENTER,
                              KEY_DEL,
                              key_enhanced(KEY_DEL),
                              KEY_PGUP,
                              key_enhanced(KEY_PGUP),
                              KEY_PGDN,
                              key_enhanced(KEY_PGDN),
                              KEY_HOME,
                              key_enhanced(KEY_HOME),
                              KEY_END,
                              key_enhanced(KEY_END),
                              KEY_CTRL_HOME,
                              key_enhanced(KEY_CTRL_HOME),
                              KEY_CTRL_END,
                              key_enhanced(KEY_CTRL_END),
                              // The rows fit the frame: nothing to scroll sideways.
                              KEY_LEFT,
                              key_enhanced(KEY_LEFT),
                              KEY_RIGHT,
                              key_enhanced(KEY_RIGHT),
                              0};

// One run of the list; what is not given stands as here at the start.
struct LIST_RUN {
    QUESTION_SOURCE source;
    QUESTION_ROWS rows = {};  // the window
    std::string texts[WINDOW_ROWS] = {};
    const char* items[WINDOW_ROWS + 1] = {};
    LISTCTL list = {};
    std::string search = {};
    const char* search_status = "";  // what the last search found: beside the search text
    int32_t lowest = 0;  // numbers of the first and the last question, for the scroll bar
    int32_t highest = 0;
};

int32_t shown_number_of(const LISTED_QUESTION& row) {
    return shown_question_number(number_from_text(row.key.c_str()));
}

// A thumb in the right frame column at the highlighted question's share of
// the table's numbers: counting the questions would read the whole table.
void draw_scroll_bar(const LIST_RUN* run) {
    const uint8_t frame_edge = FRAME_CHARS[run->list.style][FRAME_RIGHT];
    for (int row = LIST_TOP + 1; row < LIST_BOTTOM; ++row) repeat_char(COLOUR_LIST, row, LIST_RIGHT, 1, frame_edge);
    if (run->rows.size() < WINDOW_ROWS) return;
    repeat_char(COLOUR_LIST_SCROLL, LIST_TOP + 1, LIST_RIGHT, 1, ARROW_UP_CHAR);
    repeat_char(COLOUR_LIST_SCROLL, LIST_BOTTOM - 1, LIST_RIGHT, 1, ARROW_DOWN_CHAR);
    for (int row = LIST_TOP + 2; row < LIST_BOTTOM - 1; ++row)
        repeat_char(COLOUR_LIST_SCROLL, row, LIST_RIGHT, 1, SCROLL_TRACK_CHAR);
    const int64_t span = static_cast<int64_t>(run->highest) - run->lowest;
    const int64_t at = shown_number_of(run->rows[static_cast<size_t>(run->list.current)]) - run->lowest;
    const int track = LIST_BOTTOM - LIST_TOP - 3;
    int64_t offset = span > 0 ? (at * (track - 1)) / span : 0;
    offset = std::clamp<int64_t>(offset, 0, track - 1);
    repeat_char(COLOUR_LIST_SCROLL, LIST_TOP + 2 + static_cast<int>(offset), LIST_RIGHT, 1, SCROLL_THUMB_CHAR);
}

void draw_search_line(const LIST_RUN* run) {
    print_at(COLOUR_SCREEN_TEXT, SEARCH_ROW, 2, "Find:");
    repeat_char(COLOUR_PROMPT_FIELD, SEARCH_ROW, SEARCH_COL, static_cast<int>(SEARCH_WIDTH), ' ');
    print_at(COLOUR_PROMPT_FIELD, SEARCH_ROW, SEARCH_COL, run->search.c_str());
    repeat_char(COLOUR_SCREEN, SEARCH_ROW, STATUS_COL, 80 - STATUS_COL, ' ');
    print_at(COLOUR_SEARCH_STATUS, SEARCH_ROW, STATUS_COL, run->search_status);
}

// Shows the window with the highlight on row `current`.
void show_window(LIST_RUN* run, size_t current) {
    for (size_t i = 0; i < WINDOW_ROWS; ++i) {
        run->items[i] = nullptr;
        if (i >= run->rows.size()) continue;
        char number[16];
        snprintf(number, sizeof number, "%8ld  ", static_cast<long>(shown_number_of(run->rows[i])));
        run->texts[i] = number + run->rows[i].line;
        run->items[i] = run->texts[i].c_str();
    }
    run->items[WINDOW_ROWS] = nullptr;
    run->list.items = run->items;
    list_proc(MSG_LIST_RECOUNT, &run->list);
    list_proc(MSG_SELECT, &run->list, static_cast<int32_t>(std::min(current, run->rows.size() - 1)));
    draw_scroll_bar(run);
}

// The keys stand in the frame's bottom line, which every view of the screen
// shows (a terminal of 24 rows leaves out row 0).
void draw_screen(LIST_RUN* run) {
    clear_screen(COLOUR_SCREEN);
    print_centred(COLOUR_SCREEN, 24, "Type to find, then Enter for the next question holding the text");
    list_proc(MSG_DRAW, &run->list);
    print_centred(COLOUR_LIST_TITLE, LIST_BOTTOM, "[ Enter = Open  Del = Delete  PgUp PgDn Home End = Page  Esc = Back ]");
    draw_search_line(run);
}

// The numbers of the first and last question; 0 when the table is empty,
// -1 when it cannot be read.
int read_number_range(LIST_RUN* run) {
    QUESTION_ROWS end;
    if (first_questions(run->source, 1, &end) != 1) return -1;
    if (end.empty()) return 0;
    run->lowest = shown_number_of(end.front());
    if (last_questions(run->source, 1, &end) != 1 || end.empty()) return -1;
    run->highest = shown_number_of(end.front());
    return 1;
}

// Window results: 1 shown, 0 the table is empty, -1 it cannot be read.
int show_from(LIST_RUN* run, const LISTED_QUESTION& start, size_t current) {
    QUESTION_ROWS rows;
    if (questions_from(run->source, start, WINDOW_ROWS, &rows) != 1) return -1;
    if (rows.size() < WINDOW_ROWS) {
        QUESTION_ROWS before;
        if (questions_before(run->source, start, WINDOW_ROWS - rows.size(), &before) != 1) return -1;
        current += before.size();
        rows.insert(rows.begin(), before.begin(), before.end());
    }
    if (rows.empty()) return 0;
    run->rows = std::move(rows);
    show_window(run, current);
    return 1;
}

int show_first(LIST_RUN* run) {
    if (first_questions(run->source, WINDOW_ROWS, &run->rows) != 1) return -1;
    if (run->rows.empty()) return 0;
    show_window(run, 0);
    return 1;
}

int show_last(LIST_RUN* run) {
    if (last_questions(run->source, WINDOW_ROWS, &run->rows) != 1) return -1;
    if (run->rows.empty()) return 0;
    show_window(run, run->rows.size() - 1);
    return 1;
}

int page_down(LIST_RUN* run) {
    QUESTION_ROWS after;
    if (questions_after(run->source, run->rows.back(), WINDOW_ROWS, &after) != 1) return -1;
    size_t keep = WINDOW_ROWS - std::min(after.size(), WINDOW_ROWS);
    keep = std::min(keep, run->rows.size());
    QUESTION_ROWS rows(run->rows.end() - static_cast<std::ptrdiff_t>(keep), run->rows.end());
    rows.insert(rows.end(), after.begin(), after.end());
    run->rows = std::move(rows);
    show_window(run, after.size() == WINDOW_ROWS ? 0 : run->rows.size() - 1);
    return 1;
}

int page_up(LIST_RUN* run) {
    QUESTION_ROWS before;
    if (questions_before(run->source, run->rows.front(), WINDOW_ROWS, &before) != 1) return -1;
    if (before.size() < WINDOW_ROWS) return show_first(run);
    run->rows = std::move(before);
    show_window(run, 0);
    return 1;
}

// Down on the last row and Up on the first move the window by one row.
int step_down(LIST_RUN* run) {
    QUESTION_ROWS after;
    if (questions_after(run->source, run->rows.back(), 1, &after) != 1) return -1;
    if (after.empty()) return 1;
    if (run->rows.size() == WINDOW_ROWS) run->rows.erase(run->rows.begin());
    run->rows.push_back(after.front());
    show_window(run, run->rows.size() - 1);
    return 1;
}

int step_up(LIST_RUN* run) {
    QUESTION_ROWS before;
    if (questions_before(run->source, run->rows.front(), 1, &before) != 1) return -1;
    if (before.empty()) return 1;
    if (run->rows.size() == WINDOW_ROWS) run->rows.pop_back();
    run->rows.insert(run->rows.begin(), before.front());
    show_window(run, 0);
    return 1;
}

const LISTED_QUESTION& highlighted(const LIST_RUN* run) { return run->rows[static_cast<size_t>(run->list.current)]; }

// A window result, after saying on the search line when no question holds
// the text, or when the one found lies before the highlighted one (the
// search went on from the first question).
int search(LIST_RUN* run) {
    LISTED_QUESTION found;
    bool wrapped = false;
    const int result = find_question(run->source, highlighted(run), run->search, &found, &wrapped);
    run->search_status = result == 0 ? "Not found" : (result == 1 && wrapped ? "Wrapped" : "");
    draw_search_line(run);
    if (result == 1) return show_from(run, found, 0);
    return result == 0 ? 1 : -1;
}

// Asks "Delete question N?" with the YES/NO prompt holding NO; only the
// typed word YES, ended with Enter, deletes.
bool delete_confirmed(const LISTED_QUESTION& row) {
    char answer[4] = "NO";
    const std::string question = " Delete question " + std::to_string(shown_number_of(row)) + "? ";
    print_centred(COLOUR_PROMPT_BOX, 10, question.c_str());
    const int ended = text_prompt(COLOUR_PROMPT_BOX, "YES/NO", COLOUR_PROMPT_FIELD, 3, FIELD_LETTERS_CAPITALS, answer);
    return ended != -1 && strcmp(answer, "YES") == 0;
}

// What the list does after a key.
enum LIST_STEP {
    LIST_ON,          // goes on
    LIST_CHOSEN,      // Enter on a question: the index is on its record
    LIST_DONE,        // Esc, or no question is left to list
    LIST_UNREADABLE,  // the table cannot be read
    LIST_FAILED,      // a deletion failed; its error has been shown
};

// A window result (1 shown, 0 the table is empty, -1 unreadable) as a step.
LIST_STEP step_of(int window) { return window == 1 ? LIST_ON : (window == 0 ? LIST_DONE : LIST_UNREADABLE); }

LIST_STEP delete_highlighted(LIST_RUN* run) {
    const LISTED_QUESTION row = highlighted(run);
    const size_t current = static_cast<size_t>(run->list.current);
    const bool confirmed = delete_confirmed(row);
    draw_screen(run);
    if (confirmed) {
        const int deleted = delete_listed_question(run->source, row);
        if (deleted == -1) {
            show_app_error_detail(ERR_QUESTION_UPDATE, change_failure_text());
            return LIST_FAILED;
        }
        if (deleted == 0) show_app_error(ERR_QUESTION_NOT_FOUND);
        const LIST_STEP range = step_of(read_number_range(run));
        if (range != LIST_ON) return range;
    }
    // The window keeps its first row; when that one went, the next takes
    // its place.
    const LISTED_QUESTION start = run->rows.front();
    return step_of(show_from(run, start, current));
}

// Typed characters that a question can hold go to the search line;
// Backspace takes the last one back.
void edit_search(LIST_RUN* run, uint16_t key) {
    const uint8_t c = key_char(key);
    if (key == KEY_BACKSPACE) {
        if (run->search.empty()) return;
        run->search.pop_back();
    } else if (c >= 0x20 && c != 0x7F && !key_is_enhanced(key) && run->search.size() < SEARCH_WIDTH) {
        run->search.push_back(static_cast<char>(c));
    } else {
        return;
    }
    run->search_status = "";
    draw_search_line(run);
}

LIST_STEP open_highlighted(LIST_RUN* run) {
    const int at = move_to_question(run->source, highlighted(run));
    if (at == 1) return LIST_CHOSEN;
    if (at == -1) return LIST_UNREADABLE;
    show_app_error(ERR_QUESTION_NOT_FOUND);
    return LIST_ON;
}

// One result of the list's run.
LIST_STEP handle_key(LIST_RUN* run, int16_t result) {
    const uint16_t key = run->list.last_key;
    if (result == RESULT_AT_END) return step_of(step_down(run));
    if (result == RESULT_AT_START) return step_of(step_up(run));
    if (result == RESULT_UNHANDLED) edit_search(run, key);
    if (result != RESULT_EXIT_KEY) return LIST_ON;
    if (key == KEY_ESC) return LIST_DONE;
    if (key == KEY_ENTER || key == KEY_PAD_ENTER)
        return run->search.empty() ? open_highlighted(run) : step_of(search(run));
    if (key_is(key, KEY_DEL)) return delete_highlighted(run);
    if (key_is(key, KEY_PGDN)) return step_of(page_down(run));
    if (key_is(key, KEY_PGUP)) return step_of(page_up(run));
    if (key_is(key, KEY_HOME) || key_is(key, KEY_CTRL_HOME)) return step_of(show_first(run));
    if (key_is(key, KEY_END) || key_is(key, KEY_CTRL_END)) return step_of(show_last(run));
    return LIST_ON;
}

void set_up_list(LISTCTL* list) {
    list_proc(MSG_INIT, list);
    list->attr = COLOUR_LIST;
    list->top = LIST_TOP;
    list->left = LIST_LEFT;
    list->bottom = LIST_BOTTOM;
    list->right = LIST_RIGHT;
    list->style = 0;
    list->scroll = 0;
    list->scroll_attr = COLOUR_LIST_SCROLL;
    list->title = "[ Questions:  Number, Question ]";
    list->title_attr = COLOUR_LIST_TITLE;
    list->exit_keys = LIST_KEYS;
}

}  // namespace

QUESTION_LIST_RESULT question_list_choose(const QUESTION_TABLE& q, DBTABLE* table, DBINDEX* index,
                                          LISTED_QUESTION* row) {
    LIST_RUN run{.source = question_source(q, table, index)};
    set_up_list(&run.list);
    run.items[0] = nullptr;
    run.list.items = run.items;
    LIST_STEP step = step_of(read_number_range(&run));
    if (step == LIST_ON) {
        draw_screen(&run);
        step = step_of(row->key.empty() ? show_first(&run) : show_from(&run, *row, 0));
    }
    if (step == LIST_DONE) return QUESTION_LIST_EMPTY;
    cursor_push();
    cursor_hide();
    while (step == LIST_ON) step = handle_key(&run, list_proc(MSG_RUN, &run.list));
    cursor_pop();
    if (step == LIST_UNREADABLE) show_app_error_detail(ERR_QUESTION_READ, repair_advice(q.schema->name));
    if (step == LIST_CHOSEN) {
        *row = highlighted(&run);
        return QUESTION_LIST_CHOSEN;
    }
    if (step == LIST_DONE) return QUESTION_LIST_LEFT;
    return QUESTION_LIST_FAILED;
}
