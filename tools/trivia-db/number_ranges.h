#pragma once
// Question numbers as the operator gives them on the command line: "12" or
// "5-9", each from 1 to HIGHEST_QUESTION_NUMBER.
#include <cstdint>
#include <string>
#include <vector>

struct NUMBER_RANGE {
    int32_t from;  // visible numbers, from <= to
    int32_t to;
};

// Parses every word; "" with the ranges, or why a word is not a number or a
// range ("\"9-5\" runs backwards").
std::string parse_number_ranges(const std::vector<std::string>& words, std::vector<NUMBER_RANGE>& ranges);

// "question 12", "questions 5 to 9".
std::string range_in_words(const NUMBER_RANGE& range);
