#include "tools/trivia-db/trivia_db.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "platform/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"

namespace {

constexpr const char* VERSION = "trivia-db 1.0";

struct COMMAND_LINE {
    std::string dir;
    std::string table;
    std::vector<std::string> tables;
    std::string file;
    std::string format = "csv";
    uint32_t wait_seconds = 0;
    uint32_t cache_mb = 0;  // 0: the file layer's default
};

// The page cache that one program may hold over the table files.
constexpr uint32_t MAX_CACHE_MB = 64;

std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (const TABLE_SCHEMA* schema : all_tables) names.emplace_back(schema->name);
    return names;
}

void add_format_option(CLI::App* command, COMMAND_LINE& line) {
    command->add_option("--format", line.format, "csv (RFC 4180, the default) or json (JSON Lines)")
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
}

FILE_FORMAT format_of(const COMMAND_LINE& line) {
    return line.format == "json" ? FILE_FORMAT::JSON_LINES : FILE_FORMAT::CSV;
}

// Makes the data folder drive C: with C:\ as its current directory, where the
// table store looks for the tables.
bool use_data_folder(const std::string& dir, std::ostream& err) {
    std::error_code ignored;
    const std::string folder = dir.empty() ? std::filesystem::current_path(ignored).string() : dir;
    if (dos_set_drive_root(folder.c_str()) != 0 || dos_set_current_directory("\\") != 0) {
        err << "trivia-db: cannot use the data folder " << folder << "\n";
        return false;
    }
    return true;
}

}  // namespace

int trivia_db_main(int argc, char** argv, std::ostream& out, std::ostream& err,
                   bool progress_allowed) {
    COMMAND_LINE line;
    CLI::App app{"Exports, imports and checks the data files of the trivia editor.", "trivia-db"};
    app.set_version_flag("--version", VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    app.add_option("--dir", line.dir, "data folder (default: the current directory)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--wait", line.wait_seconds,
                   "wait up to SECONDS for a table that another program is using (default: refuse it at once)")
        ->check(CLI::Range(0u, 86400u));
    const uint64_t cache_bytes_before = dos_cache_bytes();
    app.add_option("--cache-mb", line.cache_mb,
                   "memory for pages of the table files, 1 to " + std::to_string(MAX_CACHE_MB) + " MiB (default: " +
                       std::to_string(cache_bytes_before >> 20) + ")")
        ->check(CLI::Range(1u, MAX_CACHE_MB));
    const auto every_table = CLI::IsMember(table_names(), CLI::ignore_case);
    const auto question_table = CLI::IsMember({qvx_schema.name, advanced_schema.name}, CLI::ignore_case);

    CLI::App* export_cmd = app.add_subcommand("export", "Write every record of a table to standard output.");
    export_cmd->add_option("TABLE", line.table, "qvx, advanced, userfile or config")
        ->required()
        ->transform(every_table);
    add_format_option(export_cmd, line);

    CLI::App* import_cmd = app.add_subcommand(
        "import", "Add the questions of a file to qvx or advanced: all of them, or none when a row is refused.");
    import_cmd->add_option("TABLE", line.table, "qvx or advanced")->required()->transform(question_table);
    import_cmd->add_option("FILE", line.file, "CSV with a header row, or JSON Lines")
        ->required()
        ->check(CLI::ExistingFile);
    add_format_option(import_cmd, line);

    CLI::App* check_cmd = app.add_subcommand("check", "Check the tables for damage (all four by default).");
    check_cmd->add_option("TABLE", line.tables, "qvx, advanced, userfile or config")->transform(every_table);

    CLI::App* stats_cmd = app.add_subcommand(
        "stats", "Show records, file sizes and free space of each table.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? EXIT_OK : EXIT_USAGE;
    }
    if (!use_data_folder(line.dir, err)) return EXIT_FAILED;
    db_set_lock_wait(line.wait_seconds * 1000u);
    if (line.cache_mb != 0) dos_set_cache_bytes(uint64_t{line.cache_mb} << 20);

    int status = EXIT_OK;
    if (export_cmd->parsed()) {
        status = export_command(line.table, format_of(line), out, err);
    } else if (import_cmd->parsed()) {
        status = import_command(line.table, line.file, format_of(line), out, err, progress_allowed);
    } else if (check_cmd->parsed()) {
        status = check_command(line.tables, out, err);
    } else if (stats_cmd->parsed()) {
        status = stats_command(out, err);
    }
    // A full disk or a closed pipe must not pass for a finished export.
    if (!out.flush() && status == EXIT_OK) {
        err << "trivia-db: the output cannot be written\n";
        status = EXIT_FAILED;
    }
    if (db_shutdown() != 1 && status == EXIT_OK) {
        err << "trivia-db: the data files were not closed cleanly (" << db_error_text(db_errno) << ")\n";
        status = EXIT_FAILED;
    }
    // Run in-process (tests, benchmarks), the next run starts as this one did.
    dos_set_cache_bytes(cache_bytes_before);
    return status;
}
