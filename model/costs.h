// The virtual time each kind of platform call costs on the modelled PC.
#pragma once

#include <cstdint>

namespace model::cost {

// Rough figures for a slow PC: enough that a busy loop makes visible progress,
// small enough that pacing is set by the timer and the display, not by the calls.
constexpr int64_t bda_read_ns = 200;
constexpr int64_t port_read_ns = 1'000;
constexpr int64_t flag_change_ns = 100;
constexpr int64_t video_store_ns = 1'000;
constexpr int64_t bios_service_ns = 20'000;
constexpr int64_t dos_service_ns = 50'000;

}  // namespace model::cost
