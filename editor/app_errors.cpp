// The application's error table and the way every screen reports an error.
#include "editor/app_errors.h"

#include "editor/colours.h"
#include "schema/question_number.h"

// The text for ERR_NUMBER_LIMIT spells the number out, so a changed limit stops the build until
// the text is changed too.
static_assert(HIGHEST_QUESTION_NUMBER == 89999999, "message 604 names the last question number");

// The entry with code 0 ends the table and must stay last, because app_error_text walks until it
// meets it. A "%s" is a place for show_app_error_about to fill, and an empty row ("\n\n") is where
// show_app_error_detail puts its detail.
const ERROR_MESSAGE app_error_table[] = {
    {ERR_TABLE_CREATE, "DataBase File CREATION Error"},
    {ERR_INDEX_CREATE, "Index File CREATION Error"},
    {ERR_TABLE_OPEN, "DataBase OPEN Failure"},
    {ERR_TABLE_UPDATE, "DataBase UPDATE Error"},
    {ERR_QUESTION_ADD, "ERROR when adding question!!\n\nReport this problem\nQuorvane Support BBS (555) 013-0192"},
    {ERR_CONFIG_FIND, "Error finding CONFIG record"},
    {ERR_USER_EMPTY, "ERROR: USER DataBase Empty"},
    {ERR_CONFIG_WRITE, "ERROR updating door config file"},
    {ERR_USER_EMPTY_265, "ERROR: User DataBase Empty (report code:265)"},
    {ERR_USERFILE_BUSY, "USER DataBase is in use\nby another program"},
    {ERR_CONFIG_BUSY, "CONFIG DataBase is in use\nby another program"},
    {ERR_QVX_BUSY, "QUESTION DataBase is in use\nby another program"},
    {ERR_ADVANCED_BUSY, "ADVANCED DataBase is in use\nby another program"},
    {ERR_CHANGE_UNDONE, "An unfinished change was UNDONE\n(the program had stopped during it)"},
    {ERR_CANNOT_UNDO, "An unfinished change can NOT be\nundone here: the files are read-only"},
    {ERR_NEEDS_REPAIR, "Files changed after an unfinished\nchange - run:  trivia-db repair"},
    {ERR_JOURNAL_DAMAGED, "The record of an unfinished change\nis damaged - run:  trivia-db repair"},
    {ERR_CONFIG_OPEN, "ERROR: Config DataBase Open FAILURE\n(report code:301)"},
    {ERR_QUESTION_SHORT, "You have to have at LEAST a 5 character question!!"},
    {ERR_ANSWER_EMPTY, "You have to have at LEAST a 1 character answer!!"},
    {ERR_RETRY_RANGE, "ReTry Limit is 1 to 20.  Try again!"},
    {ERR_DIFFICULTY_RANGE, "Diffculty Level is 1 - 3 only!!"},
    {ERR_NUMBER_TOO_LARGE, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {ERR_QUESTION_READ, "ERROR Retrieving Question"},
    {ERR_QUESTION_NOT_FOUND, "ERROR: Question NOT Found"},
    {ERR_QUESTION_UPDATE, "ERROR when modifying record"},
    {ERR_NUMBER_LIMIT, "Question numbers end at 89999999"},
    {ERR_TABLE_FULL, "The question table is full"},
    {ERR_NUMBER_TAKEN, "Question %s already exists"},
    {ERR_USER_NOT_FOUND, "ERROR: User Record NOT Found"},
    {ERR_NO_QUESTIONS, "ERROR: No Questions in DataBase"},
    {0, nullptr},
};

void install_app_errors() { set_app_error_table(app_error_table); }

// The colour is set before the message is shown, so that it applies to this message.
void show_app_error(uint16_t code) {
    set_message_attr(COLOUR_ERROR);
    show_message(code);
}

// Searches this file's table directly, whether or not it has been installed. The result is null
// for an unknown code, and for 0, which only marks the end.
const char* app_error_text(uint16_t code) {
    for (const ERROR_MESSAGE* e = app_error_table; e->code != 0; ++e)
        if (e->code == code) return e->text;
    return nullptr;
}

namespace {

void show_app_error_text(const std::string& text) {
    set_message_attr(COLOUR_ERROR);
    show_message_text(text.c_str());
}

}  // namespace

// Falls back to the plain message when the code has no text here or there is no detail to add.
void show_app_error_detail(uint16_t code, const std::string& detail) {
    const char* message = app_error_text(code);
    if (message == nullptr || detail.empty()) {
        show_app_error(code);
        return;
    }
    std::string text = message;
    const size_t empty_row = text.find("\n\n");
    // Inserting between the two line breaks fills the empty row: "adding question!!\n\nReport"
    // with detail "disk full" becomes "adding question!!\ndisk full\nReport". A text without an
    // empty row gets the detail as a new last row.
    if (empty_row != std::string::npos)
        text.insert(empty_row + 1, detail);
    else
        text += "\n" + detail;
    show_app_error_text(text);
}

// Puts `subject` in place of the first "%s": with "57", ERR_NUMBER_TAKEN reads "Question 57
// already exists". This is a plain text replacement, not printf formatting, so a percent sign in
// `subject` is not interpreted here. A text without "%s" is shown unchanged.
void show_app_error_about(uint16_t code, const std::string& subject) {
    const char* message = app_error_text(code);
    if (message == nullptr) {
        show_app_error(code);
        return;
    }
    std::string text = message;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, subject);
    show_app_error_text(text);
}

std::string repair_advice(const char* table_name) { return std::string("Run: trivia-db repair ") + table_name; }
