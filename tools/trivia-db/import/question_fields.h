#pragma once
// The field rules of the question tables `qvx` and `advanced`, looked up by
// the field names a data file holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/field_rules.h"

// The rule of a question field, by name (case ignored), or null for a field
// the question tables do not have. A field of both tables has the same rule
// in each.
const FIELD_RULE* question_field_rule(std::string_view field_name);

// Why `value` (code page 437) of the field `name` breaks `rule`, one text
// per fault ("retries must be a number from 1 to 20"); empty when it does
// not.
std::vector<std::string> rule_fault_texts(const std::string& name, const FIELD_RULE& rule, std::string_view value);

// Position of the field `name` among `field_names` (case ignored), or -1.
int field_position(const std::vector<std::string>& field_names, std::string_view name);

// True for the names of the question tables, `qvx` and `advanced`.
bool is_question_table(std::string_view table_name);

// Position of the question number among a table's fields, or -1 for a
// table without one.
int number_field_of(const std::vector<std::string>& field_names);

// The number shown for a stored question number: true with *shown, or false
// for a stored text that is not a biased number (another program wrote it).
bool shown_number_of(std::string_view stored, int32_t* shown);

// Number order of stored numbers: the shorter text first, then text order
// (the same for the eight digits of every biased number).
bool stored_number_less(std::string_view a, std::string_view b);

// "12", or the stored text itself (in UTF-8) when it is not a biased
// question number.
std::string shown_number_text(std::string_view stored);

// "question 12", or "number \"5\"" for a stored text that is not a biased
// question number.
std::string number_in_words(std::string_view stored);
