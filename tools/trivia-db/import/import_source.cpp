#include "tools/trivia-db/import/import_source.h"

#include <cerrno>
#include <fstream>

#include "tools/trivia-db/wording.h"

namespace {

constexpr size_t CHUNK_BYTES = 64 * 1024;

// Line numbers and the length of the line being read, across chunks.
struct LINE_WATCH {
    size_t line = 1;
    size_t length = 0;
    bool after_cr = false;

    // False when a line grows beyond MAX_ROW_BYTES.
    bool take(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; i++) {
            const char c = bytes[i];
            if (c == '\n' && after_cr) {
                after_cr = false;
                continue;
            }
            after_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                line++;
                length = 0;
            } else if (++length > MAX_ROW_BYTES) {
                return false;
            }
        }
        return true;
    }
};

std::string read_stream(std::istream& in, std::string& text) {
    LINE_WATCH watch;
    char chunk[CHUNK_BYTES];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<size_t>(in.gcount());
        if (!watch.take(chunk, got)) return "line " + std::to_string(watch.line) + " is longer than 1 MiB";
        text.append(chunk, got);
    }
    if (in.bad()) return error_reason(errno);
    return "";
}

}  // namespace

std::string read_import_text(const std::string& path, std::istream& standard_input, std::string& text) {
    text.clear();
    if (path == "-") return read_stream(standard_input, text);
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) return error_reason(errno != 0 ? errno : ENOENT);
    return read_stream(file, text);
}
