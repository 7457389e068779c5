#pragma once
// A whole program run as a benchmark's operation: started as a child
// process, timed from before it starts until it has ended, with its peak
// memory as the kernel counted it.
#include <cstdint>
#include <string>
#include <vector>

struct PROGRAM_RUN {
    bool ok;              // it ran and exited with status 0
    int status;           // its exit status; -1 when it did not exit
    double seconds;       // from its start to its end
    uint64_t peak_bytes;  // its peak resident memory
    std::string errors;   // what it wrote to standard error (why it failed)
};

// Runs args[0] with the arguments after it, its standard output going to
// the file `output` (created or truncated; /dev/null when empty), and waits
// for it to end.
PROGRAM_RUN run_program(const std::vector<std::string>& args, const std::string& output);
