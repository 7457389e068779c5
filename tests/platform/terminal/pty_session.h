#pragma once
// The parent's side of a test that runs the terminal backend in a child on
// a pseudo-terminal made by forkpty: reading what the child shows, sizing
// its terminal, its exit status; and the child's way of putting a character
// on its screen.
#include "platform/bios_video.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Reads what the child writes until `wanted` appears or the child closes
// the terminal; gives up after five seconds.
inline bool read_until(int master, std::string* seen, const std::string& wanted) {
    for (int waited = 0; waited < 5000 && seen->find(wanted) == std::string::npos; waited += 10) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 10) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return seen->find(wanted) != std::string::npos;
        seen->append(buffer, static_cast<size_t>(n));
    }
    return seen->find(wanted) != std::string::npos;
}

inline int exit_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

inline void set_size(int master, unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master, TIOCSWINSZ, &size);
}

inline void put_char(int row, int col, char ch) {
    video_poke(VIDEO_SEGMENT_COLOR, static_cast<uint32_t>(row * 160 + col * 2), static_cast<uint8_t>(ch));
}
