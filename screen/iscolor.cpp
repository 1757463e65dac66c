// ISCOLOR: tells whether the active display runs on the colour CRT controller.
#include "platform/bios_data_area.h"
#include "platform/platform.h"
#include "screen/screen.h"

int16_t ISCOLOR() {
    // Only the low byte of the port word counts: D4h is port 3D4h, the colour controller.
    return bda::is_colour_crtc(platform::bda_byte(bda::crtc_port)) ? -1 : 0;
}
