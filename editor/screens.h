#pragma once
// The editor's command screens, each started from the main menu and
// returning to it with no table left open.

void initialise_data_files();
void config_screen();
void user_editor();
enum QUESTION_MODE {
    QUESTION_ADD = 0,     // offer the next free number, one question per pass, until Esc
    QUESTION_MODIFY = 1,  // ask for a number, load that question, save it once
};

void question_editor(QUESTION_MODE mode);
void question_viewer();
void advanced_editor(QUESTION_MODE mode);
void advanced_viewer();
