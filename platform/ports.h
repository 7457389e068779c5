#pragma once
// The I/O ports of the PC speaker: the timer's channel 2 (0x42 data, 0x43
// control) and the speaker gate and data bits of port 0x61. The state of the
// ports is kept; no sound is played on a terminal. Other ports read as 0 and
// ignore writes.
#include <cstdint>

void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);
