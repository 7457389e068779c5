// trivia-demo-data: writes the sample tables into the current directory.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/demo-data/demo_data.h"

namespace {

// Printed to stdout for --help and appended to the error message on stderr for an unknown
// argument.
constexpr const char* USAGE =
    "Usage: trivia-demo-data [--force]\n"
    "Writes the four tables of the trivia editor, filled with sample players and questions and the\n"
    "default configuration, into the current directory.\n"
    "  --force   replace tables that the directory holds already (without it they are left alone)\n"
    "  --help    show this text\n"
    "Exit status: 0 written; 1 failure, or the directory holds tables; 2 usage error.\n";

}  // namespace

// Arguments are handled from left to right and the first one that ends the run wins: "--force
// --help" prints the help and writes nothing.
int main(int argc, char** argv) {
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--force") != 0) {
            std::fprintf(stderr, "trivia-demo-data: unknown argument %s\n%s", argv[i], USAGE);
            return 2;
        }
        force = true;
    }
    // Looked up before writing, since write_demo_data replaces the files. With --force the result
    // is ignored.
    const std::string existing = existing_table_files();
    if (!force && !existing.empty()) {
        std::fprintf(stderr,
                     "trivia-demo-data: this directory holds tables already (%s); nothing was written. Give --force "
                     "to replace them with the sample.\n",
                     existing.c_str());
        return 1;
    }
    const std::string failure = write_demo_data();
    // The tables may be partly written at this point, in which case the next run needs --force to
    // get past the check above.
    if (!failure.empty()) {
        std::fprintf(stderr, "trivia-demo-data: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
