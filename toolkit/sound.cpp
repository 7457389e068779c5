// The PC speaker: timer channel 2 drives it, port 0x61 gates it.
#include "toolkit/sound.h"

#include "platform/ports.h"
#include "toolkit/timing.h"

namespace {

constexpr uint16_t PORT_TIMER_DATA = 0x42;
constexpr uint16_t PORT_TIMER_CONTROL = 0x43;
constexpr uint16_t PORT_SPEAKER = 0x61;
constexpr uint8_t SPEAKER_BITS = 0x03;  // channel 2 gate and speaker data
constexpr uint8_t CHANNEL2_SQUARE_WAVE = 0xB6;
constexpr uint32_t TIMER_HZ = 1193280;
constexpr uint16_t LOWEST_TONE = 19;  // below this the divisor exceeds 16 bits

}  // namespace

void speaker_on() { port_out(PORT_SPEAKER, static_cast<uint8_t>(port_in(PORT_SPEAKER) | SPEAKER_BITS)); }

void speaker_off() { port_out(PORT_SPEAKER, static_cast<uint8_t>(port_in(PORT_SPEAKER) & ~SPEAKER_BITS)); }

void speaker_tone(uint16_t frequency) {
    if (frequency < LOWEST_TONE) return;
    const uint16_t divisor = static_cast<uint16_t>(TIMER_HZ / frequency);
    port_out(PORT_TIMER_CONTROL, CHANNEL2_SQUARE_WAVE);
    port_out(PORT_TIMER_DATA, static_cast<uint8_t>(divisor & 0xFF));
    port_out(PORT_TIMER_DATA, static_cast<uint8_t>(divisor >> 8));
}

void beep(uint16_t frequency, uint16_t duration) {
    speaker_on();
    speaker_tone(frequency);
    delay_hundredths(duration);
    speaker_off();
}
