#pragma once
// The title window shown once at start-up, and the product catalogue that
// reuses it.
#include "toolkit/window.h"

extern WINDOW title_window;

// Draws the title window, waits for a key and closes it.
void show_title();
// The "C)atalog of Products" command.
void show_product_list();
