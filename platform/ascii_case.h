#pragma once
// Case folding, one rule for the whole program: the ASCII letters a to z
// become A to Z and every other byte stays as it is. Code page 437's letters
// (0x80 and above) are never folded, so a byte's meaning never depends on a
// host locale. Table, index, field and DOS file names are matched by it, the
// index order compares keys through it and the forms' capitals use it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::array<uint8_t, 256> ASCII_UPPER = [] {
    std::array<uint8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = static_cast<uint8_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    return table;
}();

constexpr uint8_t ascii_upper(uint8_t c) { return ASCII_UPPER[c]; }
constexpr char ascii_upper(char c) { return static_cast<char>(ASCII_UPPER[static_cast<uint8_t>(c)]); }

inline void ascii_upper_in_place(std::string& text) {
    for (char& c : text) c = ascii_upper(c);
}

inline std::string ascii_upper_copy(std::string_view text) {
    std::string upper(text);
    ascii_upper_in_place(upper);
    return upper;
}

constexpr bool ascii_same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}
