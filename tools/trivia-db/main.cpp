#include <unistd.h>

#include <iostream>

#include "tools/trivia-db/trivia_db.h"

int main(int argc, char** argv) {
    return trivia_db_main(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
