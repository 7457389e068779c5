#include "tools/trivia-db/import/import_source.h"

#include <cerrno>
#include <cstring>

#include "tools/trivia-db/wording.h"

namespace {

// False when a line grows beyond MAX_ROW_BYTES.
bool watch_lines(LINE_WATCH& watch, const char* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const char c = bytes[i];
        if (c == '\n' && watch.after_cr) {
            watch.after_cr = false;
            continue;
        }
        watch.after_cr = c == '\r';
        if (c == '\n' || c == '\r') {
            watch.line++;
            watch.length = 0;
        } else if (++watch.length > MAX_ROW_BYTES) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string open_import_source(const std::string& path, std::istream& standard_input, IMPORT_SOURCE& source) {
    source.buffer.resize(SOURCE_BUFFER_BYTES);
    if (path == "-") {
        source.in = &standard_input;
        return "";
    }
    errno = 0;
    source.file.open(path, std::ios::binary);
    if (!source.file) return error_reason(errno != 0 ? errno : ENOENT);
    source.in = &source.file;
    return "";
}

std::string_view source_text(const IMPORT_SOURCE& source) {
    return {source.buffer.data() + source.begin, source.end - source.begin};
}

void source_take(IMPORT_SOURCE& source, size_t count) {
    source.begin += count;
    source.taken += count;
}

std::string source_read_more(IMPORT_SOURCE& source) {
    if (source.begin > 0) {
        std::memmove(source.buffer.data(), source.buffer.data() + source.begin, source.end - source.begin);
        source.end -= source.begin;
        source.begin = 0;
    }
    // A reader of rows never needs more than the buffer holds (csv.h).
    if (source.end == source.buffer.size()) return "a row is longer than the 4 MiB an import reads at once";
    while (!source.whole && source.end < source.buffer.size()) {
        char* into = source.buffer.data() + source.end;
        source.in->read(into, static_cast<std::streamsize>(source.buffer.size() - source.end));
        const auto got = static_cast<size_t>(source.in->gcount());
        if (!watch_lines(source.watch, into, got))
            return "line " + std::to_string(source.watch.line) + " is longer than 1 MiB";
        source.end += got;
        if (source.in->bad()) return error_reason(errno != 0 ? errno : EIO);
        source.whole = !*source.in;
    }
    return "";
}
