#include "editor/record_fields.h"

#include <algorithm>
#include <cstring>

int read_current_record(DBTABLE* table, DBINDEX* index, char* buffer, uint16_t capacity, char** values,
                        int field_count) {
    for (int i = 0; i <= field_count; ++i) values[i] = nullptr;
    int16_t length = 0;
    if (db_record_length(table, index, &length) != 1 || length < 0 || length >= capacity) return 0;
    // The data file says how many fields a record has; a damaged header may
    // say more than the screen knows, so the table store fills an array of
    // the table's own size.
    std::vector<char*> read(static_cast<size_t>(table->field_count > 0 ? table->field_count : 0) + 1, nullptr);
    if (db_read_record(table, index, read.data(), buffer, static_cast<uint16_t>(length + 1)) != 1) return 0;
    for (int i = 0; i < field_count && i + 1 < static_cast<int>(read.size()); ++i) values[i] = read[static_cast<size_t>(i)];
    return 1;
}

namespace {

// A buffer this large holds nearly every record, so that one read of the
// data file serves it.
constexpr size_t FIRST_READ_SIZE = 1024;

// Reads the record under the index into record as it is; 1 when the whole
// record fitted, 0 when it filled the buffer (and may have been cut), -1
// when it cannot be read.
int read_into(DBTABLE* table, DBINDEX* index, std::vector<char>* record, std::vector<char*>* read) {
    read->assign(static_cast<size_t>(table->field_count > 0 ? table->field_count : 0) + 1, nullptr);
    const uint16_t size = static_cast<uint16_t>(record->size());
    if (db_read_record(table, index, read->data(), record->data(), size) != 1) return -1;
    // The values lie in the buffer in field order, the missing ones last:
    // the last value present ends what was read.
    const auto present = std::find(read->begin(), read->end(), nullptr);
    if (present == read->begin()) return 1;
    const char* last = *(present - 1);
    const size_t used = static_cast<size_t>(last - record->data()) + strlen(last) + 1;
    return used < static_cast<size_t>(size) - 1 ? 1 : 0;
}

}  // namespace

int read_whole_record(DBTABLE* table, DBINDEX* index, std::vector<char>* record, std::vector<char*>* values,
                      int field_count) {
    values->assign(static_cast<size_t>(field_count) + 1, nullptr);
    std::vector<char*> read;
    if (record->size() < FIRST_READ_SIZE) record->resize(FIRST_READ_SIZE);
    int whole = read_into(table, index, record, &read);
    if (whole == 0) {
        int16_t length = 0;
        if (db_record_length(table, index, &length) != 1 || length < 0) return 0;
        // Room for the whole slot and the NUL after it: what is read now is
        // the whole record, even when its fields fill the slot to its end.
        record->resize(static_cast<size_t>(length) + 1);
        whole = read_into(table, index, record, &read) == -1 ? -1 : 1;
    }
    if (whole != 1) return 0;
    for (int i = 0; i < field_count && i + 1 < static_cast<int>(read.size()); ++i)
        (*values)[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
    return 1;
}

const char* field_or_empty(char* const* values, int field_count, int field) {
    return (field >= 0 && field < field_count && values[field] != nullptr) ? values[field] : "";
}

void load_bound_fields(LOADED_RECORD* loaded, char* const* values, int field_count,
                       const FIELD_BINDING* bindings, int binding_count) {
    loaded->values.assign(static_cast<size_t>(field_count), std::string());
    for (int i = 0; i < binding_count; ++i) {
        const FIELD_BINDING& b = bindings[i];
        const char* value = field_or_empty(values, field_count, b.field);
        loaded->values[static_cast<size_t>(b.field)] = value;
        size_t length = strnlen(value, b.width);
        memcpy(b.buffer, value, length);
        b.buffer[length] = '\0';
    }
}

const char* bound_field_value(const LOADED_RECORD* loaded, const FIELD_BINDING& binding) {
    size_t field = static_cast<size_t>(binding.field);
    if (field >= loaded->values.size()) return binding.buffer;
    const std::string& whole = loaded->values[field];
    if (whole.size() > binding.width && whole.compare(0, binding.width, binding.buffer) == 0 &&
        strlen(binding.buffer) == binding.width)
        return whole.c_str();
    return binding.buffer;
}

void store_bound_fields(const LOADED_RECORD* loaded, const FIELD_BINDING* bindings, int binding_count,
                        const char** values, int field_count) {
    for (int i = 0; i < binding_count; ++i) {
        const FIELD_BINDING& b = bindings[i];
        if (b.field < field_count) values[b.field] = bound_field_value(loaded, b);
    }
    values[field_count] = nullptr;
}
