#include <unistd.h>

#include <iostream>

#include "platform/termination.h"
#include "tools/trivia-db/trivia_db.h"

int main(int argc, char** argv) {
    termination_catch("trivia-db");
    return trivia_db_main(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
