#pragma once
// Sample data for trying the editor: the four tables as initialisation
// creates them, the default configuration, enough players for two pages of
// the user list and some standard and advanced questions.
#include <string>

// One question as the editor's form holds it; the number is given on writing.
struct DEMO_QUESTION {
    const char* lines[5];  // question text, unused lines null
    const char* answer;
    const char* hint1;
    const char* hint2;
    const char* keywords[6];  // unused key words null
    const char* retries;      // standard questions only
    const char* difficulty;   // standard questions only
};

// One player record, its values in `userfile` field order.
struct DEMO_PLAYER {
    const char* values[12];
};

extern const DEMO_QUESTION demo_standard_questions[];
extern const int demo_standard_count;
extern const DEMO_QUESTION demo_advanced_questions[];
extern const int demo_advanced_count;
extern const DEMO_PLAYER demo_players[];
extern const int demo_player_count;

// Creates the four tables in the current directory (replacing existing
// files) and writes the sample records. "" on success, else what failed.
std::string write_demo_data();

// The files of the four tables that the current directory holds, as
// "QVX.DB, QVX.IDX"; "" when it holds none.
std::string existing_table_files();
