// sqlite-questions: the editor's standard question table kept in SQLite by
// a small program, for the benchmarks to set trivia-db against. It reads and
// writes the same CSV, checks the rows by the same rules, gives the same
// question numbers and stores the same bytes (code page 437, numbers
// biased), streaming: one row in memory at a time.
//
//   sqlite-questions create DB          the empty table qvx with the indexes
//                                       of "Number" and "difficulty"
//   sqlite-questions import DB FILE     the rows of FILE added as one
//                                       transaction, or none of them, with
//                                       the rows that hold a question of the
//                                       table or of an earlier row counted
//   sqlite-questions export DB          every question as CSV on standard
//                                       output, in the order they were added
//   sqlite-questions check DB           PRAGMA integrity_check, the field
//                                       names, and the numbers more than one
//                                       question holds
//
// Every command takes --cache-mb MB (SQLite's default page cache without
// it), and writes as trivia-db does for an operator: the rollback journal
// and synchronous=FULL. Exit status: 0 success; 1 refused, damaged or
// failed; 2 usage error.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/sqlite-questions/csv_stream.h"
#include "bench/sqlite-questions/duplicates.h"
#include "bench/sqlite-questions/question_rows.h"
#include "bench/support/sqlite_side.h"
#include "schema/schemas.h"

namespace {

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
// Refusals listed before the rest are only counted.
constexpr size_t LISTED_AT_MOST = 20;
// Output is written in pieces of about this size.
constexpr size_t OUTPUT_PIECE = size_t{1} << 20;

struct STATEMENT {
    sqlite3_stmt* handle = nullptr;
    STATEMENT(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &handle, nullptr); }
    ~STATEMENT() { sqlite3_finalize(handle); }
    STATEMENT(const STATEMENT&) = delete;
    STATEMENT& operator=(const STATEMENT&) = delete;
};

std::string column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : "";
}

int fail(sqlite3* db, const char* doing) {
    std::fprintf(stderr, "sqlite-questions: %s: %s\n", doing, db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    return EXIT_REFUSED;
}

int create(sqlite3* db) {
    std::string sql = "CREATE TABLE qvx (";
    for (int f = 0; f < QVX_FIELD_COUNT; f++) sql += std::string(f ? ", " : "") + qvx_fields[f] + " TEXT";
    sql += "); CREATE INDEX qvx_number ON qvx (Number); CREATE INDEX qvx_difficulty ON qvx (difflevel, Number);";
    return sqlite_exec(db, sql.c_str()) ? EXIT_SUCCESS : fail(db, "create");
}

// The highest visible question number stored; 0 for an empty table.
int64_t highest_number(sqlite3* db) {
    STATEMENT max(db, "SELECT MAX(Number) FROM qvx");
    if (sqlite3_step(max.handle) != SQLITE_ROW) return 0;
    const int64_t stored = digits_value(column_text(max.handle, 0));
    return stored > QUESTION_NUMBER_BIAS ? shown_question_number(static_cast<int32_t>(stored)) : 0;
}

void refuse(size_t& refusals, uint32_t line, const std::string& why) {
    if (++refusals <= LISTED_AT_MOST) std::fprintf(stderr, "sqlite-questions: line %u: %s\n", line, why.c_str());
}

// Rows are added as they are checked; a question number already stored
// (or given by an earlier row) is refused. One refused row rolls all back.
// Before the rows, the table's questions are read for the duplicate check.
int import(sqlite3* db, const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return fail(nullptr, path);
    CSV_READER reader{file};
    CSV_ROW row;
    std::vector<int> field_of_column;
    std::string fault = !csv_read(reader, row) ? "the file has no header row" : row.fault;
    if (fault.empty()) fault = map_columns(row, field_of_column);
    if (!fault.empty()) {
        std::fclose(file);
        std::fprintf(stderr, "sqlite-questions: %s: %s; nothing was written\n", path, fault.c_str());
        return EXIT_REFUSED;
    }
    if (!sqlite_exec(db, "BEGIN IMMEDIATE")) {
        std::fclose(file);
        return fail(db, "begin");
    }
    DUPLICATES duplicates;
    if (!read_table_texts(db, duplicates)) {
        std::fclose(file);
        sqlite_exec(db, "ROLLBACK");
        return fail(db, "read");
    }
    std::string insert_sql = "INSERT INTO qvx VALUES (?";
    for (int f = 1; f < QVX_FIELD_COUNT; f++) insert_sql += ", ?";
    STATEMENT insert(db, insert_sql + ")");
    STATEMENT held(db, "SELECT 1 FROM qvx WHERE Number = ?");
    int64_t highest = highest_number(db);
    std::vector<std::string> values;
    size_t rows = 0, added = 0, refusals = 0;
    bool written = true;
    while (written && csv_read(reader, row)) {
        ++rows;
        fault = check_row(row, field_of_column, highest, values);
        if (fault.empty()) {
            sqlite3_bind_text(held.handle, 1, values[QVX_NUMBER].c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(held.handle) == SQLITE_ROW)
                fault = "question " + std::to_string(shown_question_number(std::stoi(values[QVX_NUMBER]))) +
                        " exists already";
            sqlite3_reset(held.handle);
        }
        if (!fault.empty()) {
            refuse(refusals, row.line, fault);
            continue;
        }
        count_duplicate(duplicates, values, row.line);
        for (int f = 0; f < QVX_FIELD_COUNT; f++)
            sqlite3_bind_text(insert.handle, f + 1, values[static_cast<size_t>(f)].data(),
                              static_cast<int>(values[static_cast<size_t>(f)].size()), SQLITE_STATIC);
        written = sqlite3_step(insert.handle) == SQLITE_DONE;
        sqlite3_reset(insert.handle);
        ++added;
    }
    std::fclose(file);
    if (!written || refusals > 0) {
        if (!written) fail(db, "insert");
        sqlite_exec(db, "ROLLBACK");
        std::fprintf(stderr, "sqlite-questions: import refused (%zu problems in %zu rows); nothing was written\n",
                     refusals, rows);
        return EXIT_REFUSED;
    }
    if (!sqlite_exec(db, "COMMIT")) return fail(db, "commit");
    std::printf("added %zu questions to qvx, %zu duplicates\n", added, duplicates.found);
    return EXIT_SUCCESS;
}

// True when every byte is printable ASCII other than a comma or a quote:
// the text is its own UTF-8 and needs no quotes.
// Written without an early exit, so that the compiler can test many bytes
// at once.
bool plain_text(std::string_view stored) {
    bool special = false;
    for (char c : stored) {
        const auto byte = static_cast<uint8_t>(c);
        special |= byte < 0x20 || byte >= 0x7F || byte == ',' || byte == '"';
    }
    return !special;
}

// The columns of an export in a reader's order, as trivia-db writes them.
constexpr const char* EXPORT_ORDER[QVX_FIELD_COUNT] = {
    "Number", "Question1", "Question2", "Question3", "Question4", "Question5", "Answer1", "hint1", "hint2",
    "keyw1",  "keyw2",     "keyw3",     "keyw4",     "keyw5",     "keyw6",     "retries", "difflevel"};

// Each record goes straight into the output buffer, one field at a time, in
// number order.
int export_csv(sqlite3* db) {
    std::string out;
    csv_append(out, std::vector<std::string>(EXPORT_ORDER, EXPORT_ORDER + QVX_FIELD_COUNT));
    std::string field;
    std::string select = "SELECT ";
    for (int f = 0; f < QVX_FIELD_COUNT; f++) select += std::string(f ? ", " : "") + EXPORT_ORDER[f];
    STATEMENT all(db, select + " FROM qvx ORDER BY Number");
    int rc = SQLITE_DONE;
    while ((rc = sqlite3_step(all.handle)) == SQLITE_ROW) {
        for (int f = 0; f < QVX_FIELD_COUNT; f++) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all.handle, f));
            const std::string_view stored(text != nullptr ? text : "",
                                          static_cast<size_t>(sqlite3_column_bytes(all.handle, f)));
            // The number as the editor shows it; anything else as it stands.
            const int64_t number = f == 0 ? digits_value(stored) : -1;  // Number comes first
            if (number <= QUESTION_NUMBER_BIAS && plain_text(stored)) {
                if (f > 0) out += ',';
                out += stored;
                continue;
            }
            field.clear();
            if (number > QUESTION_NUMBER_BIAS)
                field = std::to_string(shown_question_number(static_cast<int32_t>(number)));
            else
                append_utf8(field, stored);
            csv_append_field(out, field, f == 0);
        }
        out += "\r\n";
        if (out.size() >= OUTPUT_PIECE) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (rc != SQLITE_DONE) return fail(db, "export");
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_REFUSED;
}

int check(sqlite3* db) {
    std::string problem;
    STATEMENT integrity(db, "PRAGMA integrity_check");
    if (sqlite3_step(integrity.handle) != SQLITE_ROW) return fail(db, "check");
    if (column_text(integrity.handle, 0) != "ok") problem = column_text(integrity.handle, 0);
    STATEMENT columns(db, "PRAGMA table_info(qvx)");
    for (int f = 0; problem.empty() && f <= QVX_FIELD_COUNT; f++) {
        const bool more = sqlite3_step(columns.handle) == SQLITE_ROW;
        if (more != (f < QVX_FIELD_COUNT) || (more && column_text(columns.handle, 1) != qvx_fields[f]))
            problem = "the field names are not those of qvx";
    }
    std::printf("qvx: %s\n", problem.empty() ? "sound" : ("damaged: " + problem).c_str());
    STATEMENT shared(db, "SELECT Number, COUNT(*) FROM qvx GROUP BY Number HAVING COUNT(*) > 1");
    while (sqlite3_step(shared.handle) == SQLITE_ROW)
        std::printf("qvx: warning: number %s is held by %d questions\n", column_text(shared.handle, 0).c_str(),
                    sqlite3_column_int(shared.handle, 1));
    return problem.empty() ? EXIT_SUCCESS : EXIT_REFUSED;
}

int usage() {
    std::fprintf(stderr, "usage: sqlite-questions create|import|export|check DB [FILE] [--cache-mb MB]\n");
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SQLITE_CACHE cache{0};
    if (args.size() >= 2 && args[args.size() - 2] == "--cache-mb") {
        cache.bytes = std::strtoull(args.back().c_str(), nullptr, 10) << 20;
        args.resize(args.size() - 2);
    }
    const bool with_file = !args.empty() && args[0] == "import";
    if (args.size() != (with_file ? 3u : 2u)) return usage();
    const std::string& command = args[0];
    if (command != "create" && command != "import" && command != "export" && command != "check") return usage();
    std::string error;
    sqlite3* db = sqlite_open(args[1], SQLITE_SAFETY::OPERATOR, cache, &error);
    if (db == nullptr) {
        std::fprintf(stderr, "sqlite-questions: %s: %s\n", args[1].c_str(), error.c_str());
        return EXIT_REFUSED;
    }
    int status = command == "create"   ? create(db)
                 : command == "import" ? import(db, args[2].c_str())
                 : command == "export" ? export_csv(db)
                                       : check(db);
    if (sqlite3_close(db) != SQLITE_OK && status == EXIT_SUCCESS) status = fail(db, "close");
    return status;
}
