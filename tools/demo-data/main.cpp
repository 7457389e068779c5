// trivia-demo-data: writes the sample tables into the current directory.
#include <cstdio>
#include <string>

#include "tools/demo-data/demo_data.h"

int main() {
    std::string failure = write_demo_data();
    if (!failure.empty()) {
        fprintf(stderr, "trivia-demo-data: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
