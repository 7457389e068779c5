/*
 * Joins random words until the drawn length is reached, then cuts: for length 10, "which river"
 * becomes "which rive". For length 6 it would be "which " with a blank at the end.
 */
#include "bench/support/quiz_words.h"

std::string quiz_words(std::mt19937& random, size_t min_length, size_t max_length) {
    static const char* const vocabulary[] = {"which", "river", "planet", "king", "year", "city",
                                             "ocean", "famous", "first", "painter", "country",
                                             "mountain", "invented", "wrote", "largest", "the"};
    const size_t length = std::uniform_int_distribution<size_t>(min_length, max_length)(random);
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += vocabulary[random() % 16];
    }
    return text.substr(0, length);
}
