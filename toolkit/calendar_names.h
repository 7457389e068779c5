#pragma once
// The month names and weekday headers of the date field, shared by every
// date field: English (language 0), Spanish (language 1) and a custom set
// installed by calendar_set_names (any other language).
#include <cstdint>

struct DATECTL;

// One month: the English and Spanish names, each padded with blanks to 10
// characters, and the custom name (an empty text until names are installed).
struct CALENDAR_MONTH_NAME {
    const char* english;
    const char* spanish;
    const char* custom;
};

// Indexed by month - 1.
extern CALENDAR_MONTH_NAME calendar_month_names[12];

// Weekday headers of 30 characters, the abbreviations from the third
// character on, 4 columns apart. The custom header is null until names are
// installed.
extern const char* const calendar_header_english;
extern const char* const calendar_header_spanish;
extern const char* calendar_header_custom;

// names: 13 texts, the custom names of months 1 to 12 and the custom weekday
// header. Installs them for all date fields (the texts are kept by pointer,
// so they must outlive their use), sets c's language to 3 and returns the
// header.
const char* calendar_set_names(DATECTL* c, const char* const* names);

// The name of month 1-12 and the weekday header in a language (0 English,
// 1 Spanish, any other value the custom set); never null.
const char* calendar_month_name(int16_t language, int16_t month);
const char* calendar_header(int16_t language);
