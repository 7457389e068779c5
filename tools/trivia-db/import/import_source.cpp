/*
 * Reads an input through one fixed buffer whose untaken bytes slide to the front before each
 * refill. A caller opens the source, looks at source_text, drops what it has used with source_take
 * and calls source_read_more when the text does not suffice. The bytes of each read pass through
 * watch_lines, whose line number and length carry over to the next read in the source's
 * LINE_WATCH.
 */
#include "tools/trivia-db/import/import_source.h"

#include <cerrno>
#include <cstring>

#include "tools/trivia-db/wording.h"

namespace {

// The first CR or LF in [from, end), or end.
const char* line_end_in(const char* from, const char* end) {
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
    if (lf == nullptr) lf = end;
    // The CR is looked for only before the LF found, so a file with LF ends is not scanned to the
    // buffer's end for each line.
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(lf - from)));
    return cr != nullptr ? cr : lf;
}

// False when a line grows beyond MAX_ROW_BYTES.
bool watch_lines(LINE_WATCH& watch, const char* bytes, size_t count) {
    const char* at = bytes;
    const char* const end = bytes + count;
    while (at < end) {
        // A CR LF split between two reads is one line end: the CR was counted in the last read, so
        // the LF that opens this one is skipped.
        if (watch.after_cr && *at == '\n') {
            watch.after_cr = false;
            ++at;
            continue;
        }
        watch.after_cr = false;
        const char* line_end = line_end_in(at, end);
        watch.length += static_cast<size_t>(line_end - at);
        // The length includes what earlier reads saw of the same line. A line of exactly
        // MAX_ROW_BYTES still passes.
        if (watch.length > MAX_ROW_BYTES) return false;
        if (line_end == end) break;
        watch.after_cr = *line_end == '\r';
        watch.line++;
        watch.length = 0;
        at = line_end + 1;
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
        // This moves the bytes under any view got from source_text earlier, so such views must not
        // be used after a refill.
        std::memmove(source.buffer.data(), source.buffer.data() + source.begin, source.end - source.begin);
        source.end -= source.begin;
        source.begin = 0;
    }
    // A reader of rows never needs more than the buffer holds (csv.h).
    if (source.end == source.buffer.size()) return "a row is longer than an import can read at once";
    while (!source.whole && source.end < source.buffer.size()) {
        char* into = source.buffer.data() + source.end;
        source.in->read(into, static_cast<std::streamsize>(source.buffer.size() - source.end));
        const auto got = static_cast<size_t>(source.in->gcount());
        if (!watch_lines(source.watch, into, got))
            return "line " + std::to_string(source.watch.line) + " is longer than 1 MiB";
        source.end += got;
        if (source.in->bad()) return error_reason(errno != 0 ? errno : EIO);
        // A read that gets fewer bytes than it asked for sets the stream's fail state. When the
        // input ends just where the buffer is full, `whole` stays false until a later call reads 0
        // bytes.
        source.whole = !*source.in;
    }
    return "";
}
