// The headless backend: keys from a script, a virtual clock that only
// platform_idle advances, and a log of the speaker instead of sound.
#include "platform/platform_headless.h"
#include "platform/backend.h"
#include "platform/bios_video.h"
#include "platform/clock_util.h"
#include "platform/key_buffer.h"
#include "platform/ports_state.h"
#include "platform/us_keyboard.h"
#include "platform/video_state.h"

#include <chrono>
#include <deque>

// Invariant: waiting_for_key is set only by a poll that found the buffer
// empty, and idled_while_waiting only by platform_idle after such a poll;
// typing a key clears both. A poll types the next scripted key only when both
// are set, so a polling loop (poll, idle, poll) gets a key while a flush
// (polls without idling in between) drops only keys already typed.
static constexpr int32_t days_from_civil(uint16_t year, uint8_t month, uint8_t day) {
    using namespace std::chrono;
    sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<int32_t>(date.time_since_epoch().count());
}

struct HEADLESS_STATE {
    std::deque<uint16_t> script;
    std::deque<std::string> script_pastes;  // one per KEY_WORD_PASTE in script
    bool waiting_for_key = false;
    bool idled_while_waiting = false;
    uint32_t elapsed_hundredths = 0;
    // The virtual clock read clock_base_day / clock_base_time (hundredths
    // since midnight) when elapsed_hundredths was clock_set_at.
    int32_t clock_base_day = days_from_civil(2026, 12, 18);  // days since 1970-01-01
    uint32_t clock_base_time = 12 * 360000;
    uint32_t clock_set_at = 0;
    std::vector<SPEAKER_EVENT> speaker_log;
};

static HEADLESS_STATE headless;

void headless_set_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes,
                        uint8_t seconds, uint8_t hundredths) {
    headless.clock_base_day = days_from_civil(year, month, day);
    headless.clock_base_time = hours * 360000u + minutes * 6000u + seconds * 100u + hundredths;
    headless.clock_set_at = headless.elapsed_hundredths;
}

void headless_reset() {
    platform_select_backend(&HEADLESS_BACKEND);
    video_reset();
    key_buffer_clear();
    ports_reset();
    headless = HEADLESS_STATE{};
}

// Moves the next scripted key into the buffer, or reports that the program
// waits for a key that the test never scripted.
static void type_next_key(const char* service) {
    if (headless.script.empty())
        throw HEADLESS_SCRIPT_EXHAUSTED(std::string("headless key script exhausted: the program waits for a key in ") +
                                        service + " and no scripted key is left");
    uint16_t key = headless.script.front();
    headless.script.pop_front();
    if (key == KEY_WORD_PASTE) {
        key_buffer_push_paste(headless.script_pastes.front());
        headless.script_pastes.pop_front();
    } else {
        key_buffer_push(key);
    }
    headless.waiting_for_key = false;
    headless.idled_while_waiting = false;
}

static bool headless_key_status(uint16_t* key) {
    if (key_buffer_size() == 0 && headless.idled_while_waiting) type_next_key("bios_key_status");
    if (key_buffer_peek(key)) return true;
    headless.waiting_for_key = true;
    return false;
}

static uint16_t headless_key_read() {
    if (key_buffer_size() == 0) type_next_key("bios_key_read");
    uint16_t key = 0;
    key_buffer_pop(&key);
    headless.waiting_for_key = false;
    headless.idled_while_waiting = false;
    return key;
}

static void headless_idle(uint32_t) {
    ++headless.elapsed_hundredths;
    if (headless.waiting_for_key) headless.idled_while_waiting = true;
}

static void headless_clock_now(PLATFORM_CLOCK_READING* reading) {
    using namespace std::chrono;
    uint64_t since_base = uint64_t{headless.clock_base_time} + (headless.elapsed_hundredths - headless.clock_set_at);
    int32_t day_number = headless.clock_base_day + static_cast<int32_t>(since_base / HUNDREDTHS_PER_DAY);
    uint32_t time = static_cast<uint32_t>(since_base % HUNDREDTHS_PER_DAY);
    sys_days date{days{day_number}};
    year_month_day ymd{date};
    reading->year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    reading->month = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
    reading->day = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
    reading->weekday = static_cast<uint8_t>(weekday{date}.c_encoding());
    reading->hours = static_cast<uint8_t>(time / 360000);
    reading->minutes = static_cast<uint8_t>(time / 6000 % 60);
    reading->seconds = static_cast<uint8_t>(time / 100 % 60);
    reading->hundredths = static_cast<uint8_t>(time % 100);
}

static void headless_speaker_changed(bool sounding, uint16_t divisor) {
    headless.speaker_log.push_back(SPEAKER_EVENT{headless.elapsed_hundredths, sounding, divisor});
}

const PLATFORM_BACKEND HEADLESS_BACKEND = {
    headless_key_status, headless_key_read, headless_idle, headless_clock_now, headless_speaker_changed,
};

void headless_push_keys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) {
        if (key == KEY_WORD_PASTE) headless.script_pastes.emplace_back();
        headless.script.push_back(key);
    }
}

void headless_push_paste(const std::string& text) {
    headless.script.push_back(KEY_WORD_PASTE);
    headless.script_pastes.push_back(text);
}

void headless_push_text(const std::string& text) {
    for (char c : text) headless.script.push_back(us_key_for_byte(static_cast<uint8_t>(c)));
}

void headless_type_ahead(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) key_buffer_push(key);
}

size_t headless_keys_left() { return headless.script.size() + key_buffer_size(); }

// Offset of a cell of the active page, or -1 outside the screen.
static int64_t cell_offset(int row, int col) {
    const VIDEO_STATE* s = video_state();
    if (row < 0 || row >= VIDEO_ROWS || col < 0 || col >= s->columns) return -1;
    return video_page_offset() + row * video_row_bytes() + col * 2;
}

std::string headless_row_text(int row) {
    std::string text;
    if (cell_offset(row, 0) < 0) return text;
    for (int col = 0; col < video_state()->columns; ++col) text.push_back(static_cast<char>(headless_char(row, col)));
    return text;
}

uint8_t headless_char(int row, int col) {
    int64_t offset = cell_offset(row, col);
    return offset < 0 ? 0 : video_peek(video_active_segment(), static_cast<uint32_t>(offset));
}

uint8_t headless_attr(int row, int col) {
    int64_t offset = cell_offset(row, col);
    return offset < 0 ? 0 : video_peek(video_active_segment(), static_cast<uint32_t>(offset + 1));
}

void headless_set_video_mode(uint8_t mode, uint8_t columns, bool ega_or_vga) {
    VIDEO_STATE* s = video_state();
    s->mode = mode;
    s->columns = columns;
    s->ega_or_vga = ega_or_vga;
}

uint32_t headless_elapsed_hundredths() { return headless.elapsed_hundredths; }

const std::vector<SPEAKER_EVENT>& headless_speaker_log() { return headless.speaker_log; }
