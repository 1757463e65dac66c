// The DOS services the program uses: version, break flag, handle information, writes and their failures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/machine.h"
#include "platform/dos_codes.h"

namespace model {

// Device information words (AX=4400h) for the three kinds of handle.
namespace device_info {
using ::device_info::console_input;
using ::device_info::console_output;
using ::device_info::is_device;
constexpr uint16_t special_output = 0x0010;    // bit 4: fast console output
constexpr uint16_t not_end_of_file = 0x0040;   // bit 6
constexpr uint16_t raw_mode = 0x0020;          // bit 5
constexpr uint16_t ioctl_capable = 0x8000;     // bit 15 on devices
constexpr uint16_t console = ioctl_capable | is_device | not_end_of_file | special_output | console_output | console_input;
constexpr uint16_t file_on_drive_c = 0x0002;   // a file: bits 0-5 are the drive, 2 for C:
constexpr uint16_t other_device = ioctl_capable | is_device | raw_mode;
static_assert(console == 0x80D3 && other_device == 0x80A0);
}  // namespace device_info

constexpr uint16_t stdin_handle = 0;
constexpr uint16_t stdout_handle = 1;
constexpr uint16_t stderr_handle = 2;

// The information word of a handle that leads to a stream.
uint16_t device_info_of(Stream stream);

class Dos {
public:
    explicit Dos(const Config& config);
    Dos(const Dos&) = delete;  // the default sink refers to this object
    Dos& operator=(const Dos&) = delete;

    uint16_t version() const { return version_; }
    bool break_checking() const { return break_checking_; }
    void set_break(bool on);
    const std::vector<bool>& break_settings() const { return break_settings_; }

    // Where a handle leads; false for a handle that is not open.
    bool stream_of(uint16_t handle, Stream& stream) const;
    // Writes to a redirected handle through the sink; answers the DOS error code or 0.
    uint16_t write_redirected(uint16_t handle, const char* data, uint16_t length);
    void fail_stdout(uint16_t error) { stdout_error_ = error; }
    void set_sink(OutputSink sink) { sink_ = std::move(sink); }
    const std::string& output(uint16_t handle) const;

private:
    uint16_t version_;
    bool break_checking_;
    std::vector<bool> break_settings_;
    Stream stdin_stream_;
    Stream stdout_stream_;
    uint16_t stdout_error_ = 0;
    OutputSink sink_;
    std::map<uint16_t, std::string> outputs_;
};

}  // namespace model
