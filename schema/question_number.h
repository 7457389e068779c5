#pragma once
// Question numbers of both question tables. The operator sees and types a
// plain number; the `Number` field stores the decimal text of that number
// plus QUESTION_NUMBER_BIAS, so that every stored number has eight digits and
// the "Number" index, which compares keys as text, orders the questions by
// number. These two functions are the only conversion between the forms.
#include <cstdint>

constexpr int32_t QUESTION_NUMBER_BIAS = 10000000;

// The highest question number: its stored form, 99999999, is the last with
// eight digits. A higher one would be stored with nine digits and sort out
// of number order.
constexpr int32_t HIGHEST_QUESTION_NUMBER = 89999999;

// The stored number of a question shown as `shown`.
constexpr int32_t stored_question_number(int32_t shown) { return shown + QUESTION_NUMBER_BIAS; }
// The number shown for a question stored as `stored`.
constexpr int32_t shown_question_number(int32_t stored) { return stored - QUESTION_NUMBER_BIAS; }
