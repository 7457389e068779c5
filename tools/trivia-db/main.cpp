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
    return trivia_db_main(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
