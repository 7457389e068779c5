/*
 * Supplies month names and weekday headers in English (language 0), Spanish (1) or a custom set
 * (any other value). calendar_set_names stores the caller's pointers, not copies, in global
 * tables. All calendars therefore share one custom set, and its texts must outlive their use.
 */
#include "toolkit/calendar_names.h"

#include "toolkit/date_field.h"

CALENDAR_MONTH_NAME calendar_month_names[12] = {
    {"JANUARY   ", "ENERO     ", ""}, {"FEBRUARY  ", "FEBRERO   ", ""},
    {"MARCH     ", "MARZO     ", ""}, {"APRIL     ", "ABRIL     ", ""},
    {"MAY       ", "MAYO      ", ""}, {"JUNE      ", "JUNIO     ", ""},
    {"JULY      ", "JULIO     ", ""}, {"AUGUST    ", "AGOSTO    ", ""},
    {"SEPTEMBER ", "SEPTIEMBRE", ""}, {"OCTOBER   ", "OCTUBRE   ", ""},
    {"NOVEMBER  ", "NOVIEMBRE ", ""}, {"DECEMBER  ", "DICIEMBRE ", ""},
};

const char* const calendar_header_english = "  Sun Mon Tue Wed Thu Fri Sat ";
const char* const calendar_header_spanish = "  Dom Lun Mar Mie Jue Vie Sab ";
const char* calendar_header_custom = nullptr;

const char* calendar_set_names(DATECTL* c, const char* const* names) {
    // names must hold 13 pointers: 0 to 11 for the months and 12 for the header.
    for (int m = 0; m < 12; ++m) calendar_month_names[m].custom = names[m];
    calendar_header_custom = names[12];
    c->language = 3;
    return calendar_header_custom;
}

const char* calendar_month_name(int16_t language, int16_t month) {
    // Months count from 1, so 12 reads entry 11; the caller must stay within 1 to 12.
    const CALENDAR_MONTH_NAME& name = calendar_month_names[month - 1];
    const char* text = language == 0 ? name.english : language == 1 ? name.spanish : name.custom;
    return text ? text : "";
}

// Before any custom names are installed the custom header is empty rather
// than a null text.
const char* calendar_header(int16_t language) {
    const char* text = language == 0   ? calendar_header_english
                       : language == 1 ? calendar_header_spanish
                                       : calendar_header_custom;
    return text ? text : "";
}
