#include "platform/bios_clock.h"
#include "platform/bios_keyboard.h"
#include "platform/backend.h"
#include "platform/key_buffer.h"

bool bios_key_status(uint16_t* key) { return platform_backend()->key_status(key); }

uint16_t bios_key_read() { return platform_backend()->key_read(); }

const std::string& bios_paste_text() { return key_buffer_last_paste(); }

void platform_idle(uint32_t most_hundredths) { platform_backend()->idle(most_hundredths); }
