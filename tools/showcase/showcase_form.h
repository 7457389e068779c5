#pragma once
// The showcase form: one control of every kind the focus group knows (line
// editor, list, push buttons, check box, radio group, menu, date field) on
// one screen, run until a button takes Enter or Esc is pressed.

// Draws the screen, runs the form and then shows what was entered until a
// key is pressed.
void showcase_run();
