// Table names to DOS paths: drive, absolute directory, 8.3 name, upper case.
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "tablestore/db_internal.h"

namespace {

constexpr int MAX_DIRECTORY_PART = 63;
constexpr int MAX_ABSOLUTE_DIRECTORY = 64;
constexpr int MAX_BASE_NAME = 8;
constexpr int MAX_EXTENSION = 4;  // with its dot
constexpr int CURRENT_DIRECTORY_SIZE = 80;

// A piece of text with a bounded capacity; `failed` once anything did not fit.
struct BOUNDED_TEXT {
    char* bytes;
    int capacity;  // including the final NUL
    int length;
    bool failed;
};

void append(BOUNDED_TEXT* text, const char* piece, int count) {
    if (text->failed || text->length + count + 1 > text->capacity) {
        text->failed = true;
        return;
    }
    for (int i = 0; i < count; ++i) text->bytes[text->length++] = ascii_upper(piece[i]);
    text->bytes[text->length] = '\0';
}

bool is_dot_name(const char* text, int count) {
    return (count == 1 && text[0] == '.') || (count == 2 && text[0] == '.' && text[1] == '.');
}

// The current directory of `drive` as "\" or "\A\B\" into `out`.
bool current_directory(char drive, BOUNDED_TEXT* out) {
    char directory[CURRENT_DIRECTORY_SIZE];
    if (dos_current_directory(drive, directory, sizeof directory) != 0) return false;
    append(out, "\\", 1);
    int length = static_cast<int>(std::strlen(directory));
    append(out, directory, length);
    if (length > 0 && directory[length - 1] != '\\') append(out, "\\", 1);
    return !out->failed;
}

// Removes the last component of an absolute directory ending in a backslash.
bool drop_last_component(BOUNDED_TEXT* directory) {
    if (directory->length <= 1) return false;
    int at = directory->length - 1;
    while (at > 0 && directory->bytes[at - 1] != '\\') --at;
    directory->length = at;
    directory->bytes[at] = '\0';
    return true;
}

// Resolves a relative directory part against the drive's current directory:
// leading ".\" are dropped and each leading "..\" climbs one level.
bool absolute_directory(char drive, const char* part, int count, BOUNDED_TEXT* out) {
    if (count > 0 && part[0] == '\\') {
        append(out, part, count);
        return !out->failed;
    }
    if (!current_directory(drive, out)) return false;
    for (;;) {
        if (count >= 2 && part[0] == '.' && part[1] == '\\') {
            part += 2;
            count -= 2;
        } else if (count >= 3 && part[0] == '.' && part[1] == '.' && part[2] == '\\') {
            if (!drop_last_component(out)) return false;
            part += 3;
            count -= 3;
        } else {
            break;
        }
    }
    append(out, part, count);
    return !out->failed;
}

}  // namespace

// Result: `out`, or null when the name has no valid normalised form.
char* normalize_path(const char* name, char* out, int capacity) {
    char copy[PATH_BUFFER_SIZE * 2];
    int length = static_cast<int>(std::strlen(name));
    if (length >= static_cast<int>(sizeof copy)) return nullptr;
    for (int i = 0; i <= length; ++i) copy[i] = name[i] == '/' ? '\\' : name[i];

    char drive[3] = {0, ':', 0};
    const char* rest = copy;
    if (const char* colon = std::strchr(copy, ':')) {
        if (colon - copy != 1) return nullptr;
        drive[0] = ascii_upper(copy[0]);
        rest = colon + 1;
    } else {
        drive[0] = dos_current_drive();
    }

    int rest_length = static_cast<int>(std::strlen(rest));
    const char* last_backslash = std::strrchr(rest, '\\');
    const char* after_directory = last_backslash != nullptr ? last_backslash + 1 : rest;
    const int after_directory_length = rest_length - static_cast<int>(after_directory - rest);
    // The base name and extension are the text after the last backslash and
    // the last colon: a colon past the directory ends what came before it.
    const char* last_colon = std::strrchr(after_directory, ':');
    const char* final_name = last_colon != nullptr ? last_colon + 1 : after_directory;
    int final_length = rest_length - static_cast<int>(final_name - rest);

    // The directory part, with a trailing "." or ".." moved into it and given
    // its backslash so that it resolves like any other leading component.
    char directory_part[MAX_DIRECTORY_PART + 2];
    BOUNDED_TEXT part = {directory_part, MAX_DIRECTORY_PART + 1, 0, false};
    directory_part[0] = '\0';
    append(&part, rest, static_cast<int>(after_directory - rest));
    const bool dot_name = is_dot_name(after_directory, after_directory_length);
    if (dot_name) append(&part, final_name, final_length);
    if (part.failed) return nullptr;
    if (dot_name) {
        part.capacity += 1;
        append(&part, "\\", 1);
    }

    char directory[MAX_ABSOLUTE_DIRECTORY + 1];
    BOUNDED_TEXT absolute = {directory, MAX_ABSOLUTE_DIRECTORY + 1, 0, false};
    directory[0] = '\0';
    if (!absolute_directory(drive[0], directory_part, part.length, &absolute)) return nullptr;

    int base_length = 0;
    int extension_length = 0;
    const char* extension = nullptr;
    if (!dot_name) {
        const char* last_dot = std::strrchr(final_name, '.');
        base_length = last_dot != nullptr ? static_cast<int>(last_dot - final_name) : final_length;
        if (last_dot != nullptr && last_dot[1] != '\0') {
            extension = last_dot;
            extension_length = final_length - base_length;
        }
    }
    if (base_length > MAX_BASE_NAME || extension_length > MAX_EXTENSION) return nullptr;

    BOUNDED_TEXT result = {out, capacity, 0, false};
    append(&result, drive, 2);
    append(&result, directory, absolute.length);
    append(&result, final_name, base_length);
    append(&result, extension, extension_length);
    return result.failed ? nullptr : out;
}

// Replaces the extension of a path, or appends one. The path buffer must have
// room for 4 more characters.
void set_extension(char* path, const char* extension) {
    int at = static_cast<int>(std::strlen(path));
    int end = at;
    while (at > 0) {
        char c = path[at - 1];
        if (c == '\\' || c == '/') break;
        if (c == '.') {
            end = at - 1;
            break;
        }
        --at;
    }
    std::strcpy(path + end, extension);
}

void sibling_path(const char* data_path, const char* extension, char* out) {
    std::strcpy(out, data_path);
    set_extension(out, extension);
}

int table_paths(const char* name, char* data_path, char* index_path) {
    if (normalize_path(name, data_path, NORMALIZED_CAPACITY) == nullptr) return db_fail(DBE_BAD_NAME);
    std::strcpy(index_path, data_path);
    set_extension(data_path, ".DB");
    set_extension(index_path, ".IDX");
    return 1;
}

DBTABLE* find_open_table(const char* name) {
    char data_path[PATH_BUFFER_SIZE];
    char index_path[PATH_BUFFER_SIZE];
    if (table_paths(name, data_path, index_path) != 1) return nullptr;
    for (DBTABLE* table = open_tables; table != nullptr; table = table->next)
        if (std::strcmp(table->data_path, data_path) == 0) return table;
    return nullptr;
}
