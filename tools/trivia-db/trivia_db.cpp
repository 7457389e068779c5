/*
 * Runs one trivia-db command from its arguments to its exit status. The options of the program and
 * its subcommands are bound to one COMMAND_LINE, which parsing fills; run_command then finds the
 * subcommand that was parsed and passes its values on. Between the two, the data folder becomes
 * drive C: and the lock wait, automatic copies and page cache are set, since the commands open
 * tables under those settings. Afterwards the output is flushed and the table store shut down, and
 * either failing turns a success into a failure. Cache size and copy settings are put back at the
 * end for callers that run it again in the same process.
 */
#include "tools/trivia-db/trivia_db.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>

#include "platform/files/dos_file.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/help_text.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

constexpr const char* VERSION = "trivia-db 1.0";

constexpr const char* EXIT_STATUSES =
    "Exit status: 0 success; 1 failure, refused input, damage found, nothing found or duplicates found;\n"
    "2 usage error; 128 + N ended by signal N (SIGTERM, SIGINT, SIGHUP), the change that was running undone.";

// Holds the values of whichever subcommand is given. Several subcommands bind the same field, for
// example table or force, which works because exactly one subcommand is accepted per run. A
// default set here is therefore shared by all that bind the field. The CLI options keep references
// to these fields, so the object must outlive the parsing.
struct COMMAND_LINE {
    std::string dir;
    std::string table;
    // Stays empty when no table is named; check, repair and restore get the empty list as it is
    // and apply their own default.
    std::vector<std::string> tables;
    std::string file;
    // Also the starting value for stats, whose choices are text and json: run_command only asks
    // whether it is "json", so "csv" there amounts to text.
    std::string format = "csv";
    std::string field;
    std::string text;
    std::string folder;
    std::vector<std::string> numbers;
    std::string columns;          // A,B,...
    std::string ignored_columns;  // NAME,...
    std::vector<std::string> defaults;
    std::string rejects;
    std::string delimiter;
    bool replace = false;
    bool replace_whole = false;
    bool strict = false;
    bool joined = false;
    bool ignore_missing = false;
    bool force = false;
    bool skip_duplicates = false;
    bool no_backup = false;
    bool yes = false;
    uint32_t wait_seconds = 0;
    uint32_t cache_mb = 0;  // 0: the file layer's default
};

// The page cache that one program may hold over the table files.
constexpr uint32_t MAX_CACHE_MB = 64;

// Taken from the schemas, so a table added to all_tables is accepted by the options that use this
// list without a change here.
std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (const TABLE_SCHEMA* schema : all_tables) names.emplace_back(schema->name);
    return names;
}

// IsMember used as a transform writes the list's own spelling back into the value, so "JSON" is
// stored as "json" and format_of can compare exactly. The option is returned because import must
// know whether it was given, which the value alone cannot tell.
CLI::Option* add_format_option(CLI::App* command, COMMAND_LINE& line) {
    return command->add_option("--format", line.format, "csv (RFC 4180, the default) or json (JSON Lines)")
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
}

// The names of "A,B,C"; empty names are skipped.
std::vector<std::string> comma_separated(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text.
        // "A,,B" runs so: start 0, comma 1 gives A; start 2, comma 2 gives nothing; start 3, comma
        // 4 gives B; start 5 is past the size of 4 and ends the loop.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

FILE_FORMAT format_of(const COMMAND_LINE& line) {
    return line.format == "json" ? FILE_FORMAT::JSON_LINES : FILE_FORMAT::CSV;
}

std::string joined_fields(const TABLE_SCHEMA& schema) {
    std::string text;
    for (int f = 0; f < schema.field_count; f++) text += std::string(f > 0 ? ", " : "") + schema.fields[f];
    return text;
}

// The column lists follow the schemas, but the wrap width, the ranges of retries and difflevel and
// the required columns are plain text here and have to be kept in step by hand.
std::string import_footer() {
    return "Columns of qvx: " + joined_fields(qvx_schema) + ".\nColumns of advanced: " +
           joined_fields(advanced_schema) +
           ".\nThey may come in any order. Question (and Hint) may hold the whole text instead of Question1 to "
           "Question5 (hint1 and hint2): it is wrapped into lines of 60.\n"
           "Required: Question1 (or Question) and Answer1; for qvx also retries (1 to 20) and difflevel (1 hard, "
           "2 medium, 3 easy). --default retries=3 fills a column that a row leaves empty or the file leaves "
           "out.\n"
           "A row without a Number gets the next free number. Curly quotes, dashes, odd spaces and letters with "
           "marks that code page 437 lacks are folded (\u2019 to ', \u00C1 to A) unless --strict.\n"
           "A file whose first character is { is read as JSON Lines unless --format says otherwise.";
}

// --delimiter: the word or the character.
const CLI::Validator delimiter_name(
    [](std::string& name) {
        if (name == "comma" || name == ",") name = ",";
        else if (name == "semicolon" || name == ";") name = ";";
        else if (name == "tab" || name == "\t") name = "\t";
        else return "not comma, semicolon or tab: " + name;
        return std::string();
    },
    "");

// A file that exists, or "-" for standard input.
const CLI::Validator file_or_standard_input(
    [](std::string& path) { return path == "-" ? std::string() : CLI::ExistingFile(path); }, "FILE or -");

// A table name of up to 8 letters, digits, '_' or '-' (the tables are named
// by DOS names); the four tables' names are taken without regard to case.
const CLI::Validator table_name(
    [](std::string& name) {
        // One of the four names is replaced by the schema's spelling, so later steps see one form
        // of it. This comes first; the rule below is for other tables, whose names are kept as
        // typed.
        if (const TABLE_SCHEMA* schema = schema_named(name)) {
            name = schema->name;
            return std::string();
        }
        // The test for an empty name is needed because find_first_not_of finds nothing wrong with
        // one. A name such as "my.table" fails on the dot, and one of nine letters on its length.
        const bool plain = !name.empty() && name.size() <= 8 &&
                           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                               std::string::npos;
        return plain ? std::string() : "not a table name: " + name;
    },
    "NAME");

// The data folder made drive C: (table_access.h); its path, or "" when it
// cannot be used.
std::string use_data_folder(const std::string& dir, std::ostream& err) {
    std::error_code ignored;
    // An empty dir stands for the current directory. The path is made absolute and its dot parts
    // are folded, so with /srv as current directory "data/../quiz" becomes /srv/quiz. The same
    // string goes later to the automatic copies and to undo, repair, backup and restore.
    const std::string folder = std::filesystem::absolute(dir.empty() ? "." : dir, ignored).lexically_normal().string();
    if (!use_as_drive_c(folder)) {
        err << "trivia-db: cannot use the data folder " << shown_path(folder) << "\n";
        return "";
    }
    return folder;
}

// Pointers into the CLI::App, which owns the subcommands and options; they are valid only as long
// as it lives. The two format options are kept beside the commands because their count() separates
// a format that was asked for from the default in COMMAND_LINE.
struct COMMANDS {
    CLI::App* export_cmd;
    CLI::App* import_cmd;
    CLI::App* check_cmd;
    CLI::App* stats_cmd;
    CLI::App* repair_cmd;
    CLI::App* delete_cmd;
    CLI::App* find_cmd;
    CLI::App* backup_cmd;
    CLI::App* restore_cmd;
    CLI::App* duplicates_cmd;
    CLI::App* undo_cmd;
    CLI::Option* import_format;
    CLI::Option* find_format;
};

void add_export_command(CLI::App& app, COMMAND_LINE& line, const CLI::Validator& every_table, COMMANDS& c) {
    c.export_cmd = app.add_subcommand(
        "export", "Write every record of a table to standard output; questions in number order.");
    c.export_cmd->add_option("TABLE", line.table, "qvx, advanced, userfile or config")
        ->required()
        ->transform(every_table);
    add_format_option(c.export_cmd, line);
    c.export_cmd->add_flag("--joined", line.joined,
                           "questions: the columns Question and Hint hold each text joined (import takes them)");
    c.export_cmd->add_option("--columns", line.columns, "these columns in this order, as Number,Question1,Answer1")
        ->type_name("A,B,...");
    c.export_cmd->footer("Columns of a question: Number, Question1 to Question5, Answer1, hint1, hint2, keyw1 to "
                         "keyw6, then retries and difflevel for qvx; with --joined Question and Hint stand for "
                         "their lines.");
}

void add_import_command(CLI::App& app, COMMAND_LINE& line, const CLI::Validator& question_table, COMMANDS& c) {
    c.import_cmd = app.add_subcommand(
        "import", "Add the questions of a file to qvx or advanced: all of them, or none when a row is refused "
                  "(with --rejects, the others).");
    c.import_cmd->add_option("TABLE", line.table, "qvx or advanced")->required()->transform(question_table);
    c.import_cmd->add_option("FILE", line.file, "CSV with a header row, or JSON Lines; - reads standard input")
        ->required()
        ->check(file_or_standard_input);
    c.import_format = add_format_option(c.import_cmd, line);
    c.import_cmd->add_flag("--replace", line.replace,
                           "a row whose Number a question holds replaces the columns the file gives of that "
                           "question; the others keep their values (export, edit, import)");
    c.import_cmd->add_flag("--replace-whole", line.replace_whole,
                           "as --replace, but the columns the file leaves out become empty");
    c.import_cmd->add_option("--rejects", line.rejects,
                             "write the refused rows to FILE, each with its reason, and import the others; FILE "
                             "can be fixed and imported again")
        ->type_name("FILE");
    c.import_cmd->add_flag("--strict", line.strict, "refuse the characters code page 437 lacks instead of folding them");
    c.import_cmd->add_flag("--skip-duplicates", line.skip_duplicates,
                           "leave out the rows that hold a question the table holds, or an earlier row (with "
                           "--rejects they go there); without it they are imported and listed");
    c.import_cmd->add_option("--delimiter", line.delimiter, "CSV: comma, semicolon or tab (default: found from the "
                                                          "header line)")
        ->check(delimiter_name)
        ->type_name("comma|semicolon|tab");
    c.import_cmd->add_option("--ignore-columns", line.ignored_columns, "leave these columns of the file out")
        ->type_name("NAME,...");
    // The field is a vector, and such an option would go on taking the words after its first
    // value. With extra arguments off, each --default takes one NAME=VALUE, so in "--default
    // retries=3 qvx new.csv" the last two words remain TABLE and FILE. take_all keeps the values
    // of every repetition.
    c.import_cmd
        ->add_option("--default", line.defaults, "VALUE for a column a row leaves empty or the file leaves out "
                                                 "(may be given again)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->take_all();
    c.import_cmd->footer(import_footer());
}

// Declares the subcommands and binds their options to `line`; nothing is run here. The two name
// lists ignore case and give back the schema's spelling, so commands receive "qvx" for "QVX" if
// the schema spells it so.
COMMANDS add_commands(CLI::App& app, COMMAND_LINE& line) {
    const auto every_table = CLI::IsMember(table_names(), CLI::ignore_case);
    const auto question_table = CLI::IsMember({qvx_schema.name, advanced_schema.name}, CLI::ignore_case);
    COMMANDS c{};

    add_export_command(app, line, every_table, c);
    add_import_command(app, line, question_table, c);

    c.check_cmd = app.add_subcommand("check", "Check the tables for damage (all four by default).");
    c.check_cmd->add_option("TABLE", line.tables, "qvx, advanced, userfile or config")->transform(every_table);

    c.stats_cmd = app.add_subcommand(
        "stats", "Show figures of each table: questions by difficulty and retry limit, those without hints or key "
                 "words, key words, duplicates, players, file sizes.");
    // Not add_format_option, since the choices differ: text takes the place of csv.
    c.stats_cmd->add_option("--format", line.format, "text (the default) or json")
        ->transform(CLI::IsMember({"text", "json"}, CLI::ignore_case));

    c.duplicates_cmd = app.add_subcommand(
        "duplicates", "List the questions that are there more than once (case, blanks and punctuation set aside).");
    c.duplicates_cmd->add_option("TABLE", line.table, "qvx or advanced (default: each and across both)")
        ->transform(question_table);

    c.repair_cmd = app.add_subcommand(
        "repair", "Rebuild damaged tables from the records their data files hold, keeping the old files in backup/.");
    // Uses table_name where the other commands use every_table, so repair also takes a table
    // outside the four, provided its name is plain and at most 8 characters long.
    c.repair_cmd
        ->add_option("TABLE", line.tables, "tables to rebuild (default: each of the four that check finds damaged)")
        ->transform(table_name);
    c.repair_cmd->add_flag("--force", line.force, "rebuild even a data file with neither a table header nor a record");

    c.delete_cmd = app.add_subcommand("delete", "Delete questions by number, as one change.");
    c.delete_cmd->add_option("TABLE", line.table, "qvx or advanced")->required()->transform(question_table);
    // Kept as text because an entry may be a range such as 5-9; delete_command receives the
    // entries unparsed.
    c.delete_cmd->add_option("NUMBER", line.numbers, "question numbers (12) or ranges (5-9)")->required();
    c.delete_cmd->add_flag("--ignore-missing", line.ignore_missing,
                           "delete the questions there are even when some numbers have none");

    c.find_cmd = app.add_subcommand(
        "find", "List the questions whose question lines, answer, hints or key words contain TEXT.");
    c.find_cmd->add_option("TEXT", line.text, "ASCII letters match without regard to case")->required();
    c.find_cmd->add_option("--table", line.table, "qvx or advanced (default: both)")->transform(question_table);
    c.find_cmd->add_option("--field", line.field, "search this field only (Question1, Answer1, keyw1 ...)");
    c.find_format = c.find_cmd->add_option("--format", line.format, "whole records as csv or json (needs --table)")
                        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));

    c.backup_cmd = app.add_subcommand(
        "backup", "Copy the files of the four tables into a new folder named after the date and time.");
    c.backup_cmd->add_option("--to", line.folder, "where the new folder goes (default: backup/ in the data folder)");

    c.restore_cmd = app.add_subcommand("restore", "Put the tables of a backup folder back, after checking them.");
    c.restore_cmd->add_option("DIR", line.folder, "a folder made by backup or repair, or an automatic copy")
        ->required()
        ->check(CLI::ExistingDirectory);
    c.restore_cmd->add_flag("--force", line.force,
                            "replace even a data file with neither a table header nor a record");
    // One value for each --table, as with --default of import: otherwise "--table qvx DIR" would
    // take the folder for a second table name.
    c.restore_cmd->add_option("--table", line.tables, "put back only this table (may be given again)")
        ->transform(every_table)
        ->allow_extra_args(false)
        ->take_all();

    c.undo_cmd = app.add_subcommand(
        "undo", "Put back the tables as they were before the last import, delete, repair, restore or undo, when "
                "nothing has changed them since.");
    c.undo_cmd->add_flag("--yes", line.yes, "undo without asking");
    c.undo_cmd->footer("Every import, delete, repair, restore and undo first keeps a copy of the tables it changes in "
                       "backup/auto-DATE-TIME-COMMAND/ beside them (the ten newest are kept; --no-backup keeps none) "
                       "with each table's file sizes and modification times after its change (an import or delete keeps "
                       "its own journal as the copy). undo puts back the tables of the "
                       "newest copy when they are still as that command left them, else it names what changed.");
    return c;
}

// Passes control to the subcommand that was parsed and returns its exit status. Values still in
// text form are converted on the way: the format to a FILE_FORMAT, comma lists to vectors.
// progress_allowed matters to import alone and questions_allowed to undo alone; `in` is read by
// those two only.
int run_command(const COMMANDS& c, const COMMAND_LINE& line, const std::string& folder, std::istream& in,
                std::ostream& out, std::ostream& err, bool progress_allowed, bool questions_allowed) {
    if (c.export_cmd->parsed()) {
        return export_command({line.table, format_of(line), line.joined, comma_separated(line.columns)}, out, err);
    }
    if (c.import_cmd->parsed()) {
        // --replace-whole implies --replace, so either sets the replace member and replace_whole
        // is then added. Whether --format was given is passed beside its value, because a default
        // of csv must still let import recognise JSON Lines by the first character.
        IMPORT_REQUEST request{line.table, line.file, format_of(line), c.import_format->count() > 0,
                               line.replace || line.replace_whole, progress_allowed};
        request.replace_whole = line.replace_whole;
        request.strict = line.strict;
        request.delimiter = line.delimiter.empty() ? '\0' : line.delimiter[0];
        request.rejects_path = line.rejects;
        request.skip_duplicates = line.skip_duplicates;
        request.ignored_columns = comma_separated(line.ignored_columns);
        request.defaults = line.defaults;
        return import_command(request, in, out, err);
    }
    if (c.check_cmd->parsed()) return check_command(line.tables, out, err);
    if (c.stats_cmd->parsed()) return stats_command(line.format == "json", out, err);
    if (c.duplicates_cmd->parsed()) return duplicates_command(line.table, out, err);
    if (c.undo_cmd->parsed()) return undo_command({folder, line.yes, questions_allowed}, in, out, err);
    if (c.repair_cmd->parsed()) return repair_command(line.tables, folder, line.force, out, err);
    if (c.delete_cmd->parsed()) return delete_command(line.table, line.numbers, line.ignore_missing, out, err);
    if (c.find_cmd->parsed()) {
        // Without --format, find lists lines; the default "csv" in line.format must not count as a
        // request for whole records. The check for a table is made here because the parser treats
        // --format and --table as independent options.
        const bool lines = c.find_format->count() == 0;
        if (!lines && line.table.empty()) {
            err << "trivia-db: find: --format needs --table\n";
            return EXIT_USAGE;
        }
        return find_command({line.text, line.table, line.field, lines, format_of(line)}, out, err);
    }
    if (c.backup_cmd->parsed()) return backup_command(line.folder, folder, out, err);
    // Reached only for restore: the parser insists on a subcommand, and the others have been
    // tested above. A new subcommand needs its own test before this line, or it would run as a
    // restore.
    return restore_command(line.folder, folder, line.tables, line.force, out, err);
}

}  // namespace

// Uses the given streams instead of the process's own, so that it can be called in-process; a null
// `in` means std::cin. The return value is the exit status for the whole run, not only for the
// command.
int trivia_db_main(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress_allowed,
                   std::istream* in, bool questions_allowed) {
    COMMAND_LINE line;
    CLI::App app{"Exports, imports, checks, repairs, backs up and curates the data files of the trivia editor.", "trivia-db"};
    app.set_version_flag("--version", VERSION);
    app.require_subcommand(1);
    // Lets options of the program stand after the subcommand, as in "trivia-db check --dir data".
    // Subcommands inherit this setting and the footer at the moment they are created, so both must
    // be set before add_commands; import, export and undo then replace the footer with their own.
    app.fallthrough();
    app.footer(EXIT_STATUSES);
    app.add_option("--dir", line.dir, "data folder (default: the current directory)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--wait", line.wait_seconds,
                   "wait up to SECONDS for a table that another program is using (default: refuse it at once)")
        ->check(CLI::Range(0u, 86400u));
    app.add_flag("--no-backup", line.no_backup,
                 "keep no copy for undo before an import, delete, repair, restore or undo");
    // Read before anything changes it: the value appears in the help as the default, in MiB
    // (8388608 >> 20 is 8), and is put back at the end of the run.
    const uint64_t cache_bytes_before = dos_cache_bytes();
    app.add_option("--cache-mb", line.cache_mb,
                   "memory for pages of the table files, 1 to " + std::to_string(MAX_CACHE_MB) + " MiB (default: " +
                       std::to_string(cache_bytes_before >> 20) + ")")
        ->check(CLI::Range(1u, MAX_CACHE_MB));
    const COMMANDS commands = add_commands(app, line);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Must come before the ParseError handler, as CallForHelp derives from it. Help is no
        // failure: it goes to `out` with status 0, and once a subcommand has been parsed
        // app.help() gives that subcommand's help.
        out << fitted_help(app.help());
        return EXIT_OK;
    } catch (const CLI::ParseError& e) {
        // A usage error quotes the command line, paths and all.
        std::ostringstream said;
        // --version also arrives here, as an exception with exit code 0 whose text goes to `out`.
        // For real errors the library has many codes; they are all reduced to EXIT_USAGE, and the
        // text is caught in `said` so that shown_lines can treat it before it is printed.
        const int code = app.exit(e, out, said);
        err << shown_lines(said.str());
        return code == 0 ? EXIT_OK : EXIT_USAGE;
    }
    const std::string folder = use_data_folder(line.dir, err);
    if (folder.empty()) return EXIT_FAILED;
    forget_changes_made();
    // Seconds to milliseconds; the largest value accepted, 86400, gives 86400000, which fits 32
    // bits. It is set on each run, also to 0, so a wait from an earlier run in the same process
    // does not linger.
    db_set_lock_wait(line.wait_seconds * 1000u);
    auto_copies_configure(folder, !line.no_backup);
    // The option accepts 1 to 64, so 0 can only mean that it was not given, and the cache is left
    // alone. 16 becomes 16 << 20 = 16777216 bytes.
    if (line.cache_mb != 0) dos_set_cache_bytes(uint64_t{line.cache_mb} << 20);

    int status = EXIT_OK;
    try {
        status = run_command(commands, line, folder, in != nullptr ? *in : std::cin, out, err, progress_allowed,
                             questions_allowed);
    } catch (const std::bad_alloc&) {
        // Whatever was being changed goes back to how it was.
        db_rollback_all();
        err << "trivia-db: out of memory; nothing was written\n";
        status = EXIT_FAILED;
    }
    // A full disk or a closed pipe must not pass for a finished export, nor
    // hide that a change reached the files.
    if (!out.flush()) {
        err << "trivia-db: the output cannot be written" << changes_made_text() << "\n";
        // A command that has already failed keeps its own status; only a success is turned into a
        // failure.
        if (status == EXIT_OK) status = EXIT_FAILED;
    }
    // db_shutdown stands first in the condition so that it runs whatever the status is. Its
    // failure is reported only after a success, since a command that failed has already set its
    // status. The cache size is put back after this, when the tables are closed.
    if (db_shutdown() != 1 && status == EXIT_OK) {
        err << "trivia-db: the data files were not closed cleanly (" << db_error_text(db_errno) << ")\n";
        status = EXIT_FAILED;
    }
    // Run in-process (tests, benchmarks), the next run starts as this one did.
    dos_set_cache_bytes(cache_bytes_before);
    // Drops the folder of this run, so that a later call does not keep copies there before it has
    // set its own.
    auto_copies_configure("", false);
    return status;
}
