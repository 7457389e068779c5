#pragma once
// Texts for the benchmarks' generated questions.
#include <cstddef>
#include <random>
#include <string>

// From min_length to max_length characters (at random) of common quiz
// words joined by blanks, the last word cut where the length ends.
std::string quiz_words(std::mt19937& random, size_t min_length, size_t max_length);
