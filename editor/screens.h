#pragma once
// The editor's command screens, each started from the main menu and
// returning to it with no table left open.

void initialise_data_files();
void config_screen();
void user_editor();
// mode 1 modify, 0 add.
void question_editor(int mode);
void question_viewer();
// mode 1 modify, 0 add.
void advanced_editor(int mode);
void advanced_viewer();
