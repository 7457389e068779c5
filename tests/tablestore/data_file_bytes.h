#pragma once
// Data file bytes built by hand, for the tests that read damaged files
// without the table store writing them.
#include <cstdint>
#include <string>
#include <vector>

namespace data_file_bytes {

inline std::string word(int value) {
    const auto bits = static_cast<uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

inline std::string header(const std::vector<std::string>& fields) {
    std::string block;
    for (const std::string& field : fields) block += field + '\0';
    return word(static_cast<int>(block.size())) + word(static_cast<int>(fields.size())) + block;
}

inline std::string body(const std::vector<std::string>& fields) {
    std::string bytes;
    for (const std::string& field : fields) bytes += field + '\0';
    return bytes;
}

// A record slot: its length word, its fields and `left_over` unused bytes.
inline std::string record(const std::vector<std::string>& fields, int left_over = 0) {
    const std::string bytes = body(fields) + std::string(static_cast<size_t>(left_over), 'z');
    return word(static_cast<int>(bytes.size())) + bytes;
}

inline std::string free_block(int size) { return word(-size) + std::string(static_cast<size_t>(size), '?'); }

}  // namespace data_file_bytes
