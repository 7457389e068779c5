#pragma once
// Finding questions by their text: the question list of the editor and
// trivia-db's find share this one rule.
#include <string_view>

#include "schema/schemas.h"

// True when text contains wanted, ASCII letters compared without regard to
// case and every other byte as it is (the rule of the index order). An empty
// wanted is contained in every text.
bool text_contains(std::string_view text, std::string_view wanted);

// True when a text field of a record of schema (question lines, answer,
// hints, key words: every field whose rule holds free text) contains wanted.
// values has one entry per field of schema; null entries count as empty.
bool question_contains(const TABLE_SCHEMA& schema, const char* const* values, std::string_view wanted);
