#include "toolkit/date_grid.h"

#include "toolkit/date_field.h"
#include "toolkit/date_math.h"

DATE_GRID date_grid;

// The cells depend on the box position as well as on the month, so the
// position is part of the cache key: a field moved or a new field at the
// same address never reuses stale cells.
void date_grid_compute(DATECTL* c) {
    DATE_GRID& g = date_grid;
    if (g.control == c && g.top == c->top && g.left == c->left && g.month == c->month &&
        g.year == c->year)
        return;
    uint16_t n = date_to_day_number(c->month, 1, c->year);
    if (n == 0) {
        // date_set_today always yields a date in range, so one retry is enough.
        date_set_today(c);
        n = date_to_day_number(c->month, 1, c->year);
    }
    int16_t month = 0, day = 0, year = 0, first_weekday = 0;
    day_number_to_date(n, &month, &day, &year, &first_weekday);
    int length = days_in_month(c->year, c->month);
    for (int i = 0; i < 42; ++i) {
        DATE_CELL& cell = g.cells[i];
        cell.row = static_cast<int16_t>(c->top + 5 + i / 7);
        cell.col = static_cast<int16_t>(c->left + 3 + 4 * (i % 7));
        bool in_month = i >= first_weekday && i < first_weekday + length;
        cell.day = static_cast<int16_t>(in_month ? i - first_weekday + 1 : 0);
    }
    g.control = c;
    g.top = c->top;
    g.left = c->left;
    g.month = c->month;
    g.year = c->year;
}
