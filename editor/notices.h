#pragma once
// Fixed texts shown on several screens, and the "not available" notice.

// "Quorvane Series Trivia Door": the game's name, on the title and screen headings.
extern const char* const door_name;
// The program's ownership notice line: on the title window, the main menu and above the forms.
extern const char* const ownership_notice;

// The "L)ibrary - Modify/Add Info" command: a notice that the function is not available yet.
void show_not_available();
