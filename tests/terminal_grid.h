#pragma once
// A terminal as far as the presenter drives it: a grid of cells, each holding
// the glyph it shows (UTF-8), and the cursor. It understands what the
// presenter sends (absolute and forward moves, CR LF, erase display, SGR,
// cursor style and visibility), so that tests can look at what a terminal of
// a given size shows after a frame.
#include <string>
#include <vector>

struct TERMINAL_GRID {
    int rows;
    int columns;
    std::vector<std::string> cells;
    int row = 0;
    int col = 0;
    bool cursor_visible = true;

    TERMINAL_GRID(int rows_, int columns_)
        : rows(rows_), columns(columns_), cells(static_cast<size_t>(rows_ * columns_), " ") {}

    // The glyphs of one row, joined.
    std::string row_text(int r) const {
        std::string text;
        for (int c = 0; c < columns; ++c) text += cells[static_cast<size_t>(r * columns + c)];
        return text;
    }

    void apply(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                control(bytes.substr(i + 2, end - i - 2), end < bytes.size() ? bytes[end] : 0);
                i = end + 1;
            } else if (b == '\r') {
                col = 0;
                ++i;
            } else if (b == '\n') {
                ++row;
                ++i;
            } else if (b < 0x20) {
                ++i;
            } else {
                const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                if (row >= 0 && row < rows && col >= 0 && col < columns)
                    cells[static_cast<size_t>(row * columns + col)] = bytes.substr(i, length);
                ++col;
                i += length;
            }
        }
    }

private:
    static int number(const std::string& text, size_t index, int fallback) {
        size_t start = 0;
        for (size_t k = 0; k < index; ++k) {
            start = text.find(';', start);
            if (start == std::string::npos) return fallback;
            ++start;
        }
        const size_t stop = text.find(';', start);
        const std::string part = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        return part.empty() ? fallback : std::stoi(part);
    }

    void control(const std::string& params, char final) {
        if (final == 'H') {
            row = number(params, 0, 1) - 1;
            col = number(params, 1, 1) - 1;
        } else if (final == 'C') {
            col += number(params, 0, 1);
        } else if (final == 'J' && params == "2") {
            cells.assign(cells.size(), " ");
        } else if (final == 'l' && params == "?25") {
            cursor_visible = false;
        } else if (final == 'h' && params == "?25") {
            cursor_visible = true;
        }
    }
};
