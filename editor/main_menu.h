#pragma once
// The main menu: twelve commands in a framed menu titled "Your Choice ??".
#include "toolkit/menu.h"

constexpr int MAIN_MENU_ITEM_COUNT = 12;
extern const char* const main_menu_items[MAIN_MENU_ITEM_COUNT + 1];
extern MENUCTL main_menu;

// Draws the menu (highlight on the first item) and runs it until an exit
// key; returns the index of the highlighted item.
int main_menu_choose();
// Carries out item `index` of main_menu_items.
void main_menu_dispatch(int index);
// The main loop: choose and carry out items until quit_requested is set.
void main_menu_loop();
