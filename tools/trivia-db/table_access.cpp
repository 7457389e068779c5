#include "tools/trivia-db/table_access.h"

const TABLE_SCHEMA* const all_tables[4] = {&userfile_schema, &config_schema, &qvx_schema,
                                           &advanced_schema};

std::string db_error_text(int16_t code) {
    switch (code) {
        case DBE_NONE: return "no error";
        case DBE_BAD_TABLE: return "the table is not open";
        case DBE_BAD_INDEX: return "the index does not belong to the table";
        case DBE_ALREADY_OPEN: return "the table is open already";
        case DBE_NO_RECORD: return "there is no current record";
        case DBE_NO_MEMORY: return "out of memory";
        case DBE_PHYSICAL_INDEX: return "the physical index cannot be searched";
        case DBE_DATA_IO: return "the data file cannot be read or written";
        case DBE_INDEX_NOT_FOUND: return "the table has no such index";
        case DBE_INDEX_ENGINE: return "the index file cannot be read or written";
        case DBE_DATA_OPEN: return "the data file cannot be opened";
        case DBE_KEY_TOO_LONG: return "a key is too long for the index";
        case DBE_INDEX_FILE: return "the index file is missing or does not match the data file";
        case DBE_TOO_MANY_INDEXES: return "the table has too many indexes";
        case DBE_BAD_NAME: return "the table name is not a valid DOS name";
        case DBE_INDEX_EXISTS: return "the index exists already";
        case DBE_NO_SUCH_FIELD: return "the table has no such field";
        case DBE_BLOCK_TOO_LARGE: return "the index block size is too large";
        case DBE_ALREADY_STARTED: return "the database engine is running already";
    }
    return "table store error " + std::to_string(code);
}

std::vector<std::string> table_field_names(DBTABLE* table) {
    std::vector<std::string> names;
    FIELDLIST fields = db_field_names(table);
    for (int i = 0; fields != nullptr && fields[i] != nullptr; i++) names.emplace_back(fields[i]);
    return names;
}

int read_current_record(DBTABLE* table, DBINDEX* index, std::vector<std::string>& values) {
    int16_t length = 0;
    int rc = db_record_length(table, index, &length);
    if (rc != 1) return rc;
    if (length < 0) return -1;
    // One byte more than the slot, so that every byte of it is read.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vector<char*> fields(static_cast<size_t>(table->field_count) + 1, nullptr);
    rc = db_read_record(table, index, fields.data(), buffer.data(),
                        static_cast<uint16_t>(buffer.size()));
    if (rc != 1) return rc;
    values.assign(static_cast<size_t>(table->field_count), std::string());
    for (size_t i = 0; i < values.size(); i++) {
        if (fields[i] != nullptr) values[i] = fields[i];
    }
    return 1;
}
