#include "platform/ports.h"
#include "platform/backend.h"
#include "platform/ports_state.h"

// The timer's channel 2 and the speaker bits of port 0x61. A control word for
// channel 2 (bits 7-6 = 10) chooses which bytes of the divisor the data port
// takes: 01 low only, 10 high only, 11 low then high; 00 latches the count
// and changes nothing here.
struct SPEAKER_PORTS {
    uint8_t port_61;
    uint8_t access_mode;
    bool expect_high_byte;
    uint16_t divisor;
    uint8_t pending_low_byte;
};

static SPEAKER_PORTS ports{0, 3, false, 0, 0};

static bool sounding() { return (ports.port_61 & 0x03) == 0x03; }

void ports_reset() { ports = SPEAKER_PORTS{0, 3, false, 0, 0}; }

static void load_divisor(uint16_t divisor) {
    bool changed = divisor != ports.divisor;
    ports.divisor = divisor;
    if (changed) platform_backend()->speaker_changed(sounding(), ports.divisor);
}

static void write_channel_2(uint8_t value) {
    switch (ports.access_mode) {
    case 1:
        load_divisor(value);
        break;
    case 2:
        load_divisor(static_cast<uint16_t>(value << 8));
        break;
    default:
        if (!ports.expect_high_byte) {
            ports.pending_low_byte = value;
            ports.expect_high_byte = true;
        } else {
            ports.expect_high_byte = false;
            load_divisor(static_cast<uint16_t>(value << 8 | ports.pending_low_byte));
        }
        break;
    }
}

void port_out(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        uint8_t channel = value >> 6;
        uint8_t access = (value >> 4) & 0x03;
        if (channel == 2 && access != 0) {
            ports.access_mode = access;
            ports.expect_high_byte = false;
        }
    } else if (port == 0x42) {
        write_channel_2(value);
    } else if (port == 0x61) {
        bool was_sounding = sounding();
        ports.port_61 = value;
        if (sounding() != was_sounding) platform_backend()->speaker_changed(sounding(), ports.divisor);
    }
}

uint8_t port_in(uint16_t port) { return port == 0x61 ? ports.port_61 : 0; }
