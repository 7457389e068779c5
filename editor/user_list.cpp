#include "editor/user_list.h"

#include <vector>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/notices.h"
#include "editor/record_fields.h"
#include "editor/screen_text.h"
#include "schema/schemas.h"
#include "toolkit/keyboard.h"
#include "toolkit/list.h"

namespace {

constexpr int PAGE_ROWS = 20;
// A page line holds at most 74 characters.
constexpr size_t ROW_TEXT_LIMIT = 74;
const char* const CLOSING_LINE = " --- ESC to Continue or Enter on Choice---";
const char* const PAGE_END_LINE = "ESC to Continue or Enter on Choice";
const uint16_t LIST_EXIT_KEYS[] = {KEY_ESC, KEY_ENTER, 0};

struct USER_PAGE {
    std::string rows[PAGE_ROWS];
    std::string keys[PAGE_ROWS];  // usernum of each row
    int row_count;                // rows that show a record
    bool last;                    // the table ended on this page
    const char* items[PAGE_ROWS + 2];
};

// The row of the record under the index. The list only shows records, so a
// record of any length is read whole here.
void read_row(DBTABLE* userfile, DBINDEX* index, std::string* row, std::string* key) {
    std::vector<char> record;
    std::vector<char*> values;
    read_whole_record(userfile, index, &record, &values, USERFILE_FIELD_COUNT);
    auto field = [&](int f) { return std::string(field_or_empty(values.data(), USERFILE_FIELD_COUNT, f)); };
    *key = field(USER_USERNUM);
    *row = *key + ", " + field(USER_USERNAME) + ", " + field(USER_QUESTION) + ", " + field(USER_POINTS);
    if (row->size() > ROW_TEXT_LIMIT) row->resize(ROW_TEXT_LIMIT);
}

// Fills the page from the index: the first page starts at the first record,
// later pages continue after the last row shown. 0 when the first page
// cannot start.
int fill_page(DBTABLE* userfile, DBINDEX* index, bool first_page, USER_PAGE* page) {
    page->row_count = 0;
    page->last = false;
    for (int r = 0; r < PAGE_ROWS; ++r) {
        int rc = (first_page && r == 0) ? db_first_record(userfile, index) : db_next_record(userfile, index);
        if (first_page && r == 0 && rc != 1) return 0;
        if (rc != 1) {
            page->last = true;
            break;
        }
        read_row(userfile, index, &page->rows[r], &page->keys[r]);
        page->items[r] = page->rows[r].c_str();
        ++page->row_count;
    }
    // On the last page the items end with the closing line; on a full page
    // with the line after the twentieth row.
    if (page->last) {
        page->items[page->row_count] = CLOSING_LINE;
        for (int r = page->row_count + 1; r < PAGE_ROWS; ++r) page->items[r] = nullptr;
    }
    page->items[PAGE_ROWS] = PAGE_END_LINE;
    page->items[PAGE_ROWS + 1] = nullptr;
    return 1;
}

void open_list(LISTCTL* list, USER_PAGE* page) {
    list_proc(MSG_INIT, list);
    list->attr = COLOUR_LIST;
    list->top = 2;
    list->left = 4;
    list->bottom = 15;
    list->right = 75;
    list->style = 0;
    list->scroll_attr = COLOUR_LIST_SCROLL;
    list->title = "[ User Records:  Number, Name, Question #, Points ]";
    list->title_attr = COLOUR_LIST_TITLE;
    list->items = page->items;
    list->exit_keys = LIST_EXIT_KEYS;
    list_proc(MSG_DRAW, list);
    print_centred(COLOUR_SCREEN_TEXT, 22, ownership_notice);
    print_centred(COLOUR_SCREEN_TEXT, 20, door_name);
    print_centred(COLOUR_SCREEN_TEXT, 17, "Press ENTER on Choice (or) ESC to Continue");
}

// Runs the list until Esc, or Enter on a row that shows a record: Enter on
// one of the two instruction lines has no record to choose and is ignored.
uint16_t run_list(LISTCTL* list, const USER_PAGE* page) {
    for (;;) {
        int16_t result = list_proc(MSG_RUN, list);
        if (result == RESULT_UNHANDLED) list_hot_letter(list);
        if (result != RESULT_EXIT_KEY) continue;
        if (list->last_key == KEY_ESC || list->current < page->row_count) return list->last_key;
    }
}

}  // namespace

USER_LIST_RESULT user_list_choose(DBTABLE* userfile, DBINDEX* index, std::string* key) {
    USER_PAGE page;
    LISTCTL list;
    for (bool first_page = true;; first_page = false) {
        clear_screen(COLOUR_SCREEN);
        if (fill_page(userfile, index, first_page, &page) != 1) {
            show_app_error(ERR_USER_EMPTY_265);
            return USER_LIST_FAILED;
        }
        open_list(&list, &page);
        if (run_list(&list, &page) == KEY_ENTER) {
            *key = page.keys[list.current];
            return USER_LIST_CHOSEN;
        }
        if (page.last) return USER_LIST_DONE;
    }
}
