// The exploding and imploding box animations, one timer tick per step.
#include <algorithm>

#include "toolkit/screen.h"
#include "toolkit/screen_video.h"
#include "toolkit/sound.h"
#include "toolkit/timing.h"
#include "toolkit/window.h"

namespace {

// The box grows or shrinks by one row and width/height columns per step when
// wider than tall, else by one column and height/width rows.
struct STEPS {
    int rows;
    int cols;
};

STEPS animation_steps(int width, int height) {
    if (width > height) return {1, width / height};
    return {height / width, 1};
}

constexpr uint16_t TONE_STEP = 200;

// Puts back cells [c1, c2] of a row from the saved rectangle whose top-left
// cell is (top, left) and whose rows are stride cells long.
void restore_span(const uint8_t* buffer, int top, int left, int stride, int row, int c1, int c2) {
    if (c2 < c1) return;
    const size_t index = static_cast<size_t>(row - top) * static_cast<size_t>(stride) + static_cast<size_t>(c1 - left);
    store_cells(cell_address(row, c1), buffer + index * 2, c2 - c1 + 1);
}

}  // namespace

void explode_box(uint16_t attr, int style, int top, int left, int bottom, int right, int animate, int sound,
                 int shadow) {
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (animate && width > 0 && height > 0) {
        const STEPS step = animation_steps(width, height);
        int r1 = top + height / 2, r2 = r1 + 2;
        int c1 = left + width / 2, c2 = c1 + 2;
        uint16_t tone = TONE_STEP;
        if (sound) {
            speaker_tone(TONE_STEP);
            speaker_on();
        }
        while (r1 > top && c1 > left) {
            r2 = std::min(r2, bottom);
            c2 = std::min(c2, right);
            draw_box(attr, style, r1, c1, r2, c2);
            if (r1 + 1 < r2 && c1 + 1 < c2) clear_region(attr, r1 + 1, c1 + 1, r2 - 1, c2 - 1);
            if (sound) {
                speaker_tone(tone);
                tone = static_cast<uint16_t>(tone + TONE_STEP);
            }
            tick_wait();
            r1 -= step.rows;
            r2 += step.rows;
            c1 -= step.cols;
            c2 += step.cols;
        }
    }
    clear_region(attr, top + 1, left + 1, bottom - 1, right - 1);
    draw_box(attr, style, top, left, bottom, right);
    if (sound) speaker_off();
    if (shadow) draw_shadow(0, top, left, bottom, right);
}

// Each step restores a band of rows at the top and bottom and a band of
// columns at both sides, as wide as the step, so a window taller than wide
// is fully restored too.
void implode_box(uint16_t attr, int top, int left, int bottom, int right, int style, const uint8_t* buffer) {
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (width <= 0 || height <= 0) return;
    const STEPS step = animation_steps(width, height);
    const int saved_top = top, saved_left = left;
    while (top <= bottom && left <= right) {
        if (bottom > top && left < right) {
            draw_box(attr, style, top, left, bottom, right);
            tick_wait();
        }
        for (int i = 0; i < step.rows && top + i <= bottom; ++i) {
            restore_span(buffer, saved_top, saved_left, width, top + i, left, right);
            restore_span(buffer, saved_top, saved_left, width, bottom - i, left, right);
        }
        top += step.rows;
        bottom -= step.rows;
        for (int row = top; row <= bottom; ++row) {
            restore_span(buffer, saved_top, saved_left, width, row, left, std::min(right, left + step.cols - 1));
            restore_span(buffer, saved_top, saved_left, width, row, std::max(left, right - step.cols + 1), right);
        }
        left += step.cols;
        right -= step.cols;
    }
}
