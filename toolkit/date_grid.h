#pragma once
// The day cells of the date field's month: 42 cells, six week rows of seven
// days, cached for the last control, position, month and year drawn.
#include <cstdint>

struct DATECTL;

struct DATE_CELL {
    int16_t row;
    int16_t col;
    int16_t day;  // 0: the cell is empty
};

struct DATE_GRID {
    DATE_CELL cells[42];
    const DATECTL* control;  // what the cells were computed for
    int16_t top;
    int16_t left;
    int16_t month;
    int16_t year;
};

extern DATE_GRID date_grid;

// Brings date_grid up to date for c's month and year. A month or year that
// is out of range first resets c to today's date.
void date_grid_compute(DATECTL* c);
