/*
 * Describes the four tables as constant data: field names, the rules that go with them, and the
 * indexes with their key fields. Each TABLE_SCHEMA ties these together, and all_tables lists the
 * schemas.
 */
#include "schema/schemas.h"

// Names pair by position with the table's rules, so a field added or moved here must change at the
// same place there. The extra last entry is a null that ends the list.
const char* userfile_fields[USERFILE_FIELD_COUNT + 1] = {
    "usernum", "username", "points",   "alias",      "prompt", "xpertmode", "hint",
    "letter",  "question", "xpertquest", "libnum", "date",   nullptr,
};

const char* config_fields[CONFIG_FIELD_COUNT + 1] = {
    "BBS",    "SysOp",  "lomess",  "Time",   "example", "LocalM",
    "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr,
};

const char* qvx_fields[QVX_FIELD_COUNT + 1] = {
    "hint1",     "hint2",     "Question1", "Question5", "Number", "Answer1",
    "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
    "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr,
};

// The shared names stand in another order than in qvx_fields (Question4 comes before Question3
// here), so a field position from one question table must not be used for the other.
const char* advanced_fields[ADVANCED_FIELD_COUNT + 1] = {
    "Question1", "Question5", "Number", "Answer1", "keyw1", "keyw2", "keyw3", "Question2",
    "Question4", "Question3", "keyw4",  "hint1",   "hint2", "keyw5", "keyw6", nullptr,
};

// Pairs by position with config_fields: pt_hard gets 900, pt_med 600 and pt_easy 300.
const char* default_config_values[CONFIG_FIELD_COUNT + 1] = {
    "Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON", "900", "600",
    "300",         nullptr,
};

namespace {

const char* username_key[] = {"username", nullptr};
// The order of the names is the order of the key's parts: points first, then username.
const char* points_username_key[] = {"points", "username", nullptr};
const char* usernum_key[] = {"usernum", nullptr};
const char* bbs_key[] = {"BBS", nullptr};
const char* number_key[] = {"Number", nullptr};
const char* difflevel_number_key[] = {"difflevel", "Number", nullptr};

const INDEX_SCHEMA userfile_indexes[] = {
    {"Name", username_key},
    {"Pts", points_username_key},
    {NUMBER_INDEX, usernum_key},
};
const INDEX_SCHEMA config_indexes[] = {{BBS_INDEX, bbs_key}};
const INDEX_SCHEMA qvx_indexes[] = {
    {NUMBER_INDEX, number_key},
    {"difficulty", difflevel_number_key},
};
const INDEX_SCHEMA advanced_indexes[] = {{NUMBER_INDEX, number_key}};

}  // namespace

// The last number is the length of the index array and must be raised by hand when an index is
// added.
const TABLE_SCHEMA userfile_schema = {"userfile", userfile_fields, userfile_rules, USERFILE_FIELD_COUNT,
                                      userfile_indexes, 3};
const TABLE_SCHEMA config_schema = {"config", config_fields, config_rules, CONFIG_FIELD_COUNT, config_indexes, 1};
const TABLE_SCHEMA qvx_schema = {"qvx", qvx_fields, qvx_rules, QVX_FIELD_COUNT, qvx_indexes, 2};
const TABLE_SCHEMA advanced_schema = {"advanced", advanced_fields, advanced_rules, ADVANCED_FIELD_COUNT,
                                      advanced_indexes, 1};

const TABLE_SCHEMA* const all_tables[4] = {&userfile_schema, &config_schema, &qvx_schema, &advanced_schema};
