#pragma once
// Finding questions by their text: the question list of the editor and
// trivia-db's find share this one rule.
#include <string_view>

#include "schema/schemas.h"

// The first place at or after `from` where text holds wanted, ASCII letters
// compared without regard to case and every other byte as it is (the rule of
// the index order), or npos. An empty wanted is found at `from` (when `from`
// lies within the text or at its end).
size_t find_text(std::string_view text, std::string_view wanted, size_t from = 0);

// True when text contains wanted by the rule of find_text. An empty wanted
// is contained in every text.
bool text_contains(std::string_view text, std::string_view wanted);

// True when a text field of a record of schema (question lines, answer,
// hints, key words: every field whose rule holds free text) contains wanted.
// values has one entry per field of schema; null entries count as empty.
bool question_contains(const TABLE_SCHEMA& schema, const char* const* values, std::string_view wanted);

// The same for a record whose fields stand one after another in schema
// order, each ended by a NUL, as a record read whole from the data file
// holds them: fields holds the first fields of the record with their NULs,
// and the fields after them count as null. One pass over the whole record
// instead of one per field.
bool record_contains(const TABLE_SCHEMA& schema, std::string_view fields, std::string_view wanted);
