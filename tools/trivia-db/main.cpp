#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/files/termination.h"
#include "tools/trivia-db/trivia_db.h"

int main(int argc, char** argv) {
    termination_catch("trivia-db");
    // An export goes out in large writes instead of one per 4 KiB.
    static char output_buffer[1 << 20];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    return trivia_db_main(argc, argv, std::cout, std::cerr, terminal, nullptr, terminal && isatty(STDIN_FILENO) == 1);
}
