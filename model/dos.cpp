// DOS state: the break flag, where each standard handle leads and what redirected handles received.
#include "model/dos.h"

namespace model {

uint16_t device_info_of(Stream stream) {
    switch (stream) {
        case Stream::console: return device_info::console;
        case Stream::file: return device_info::file_on_drive_c;
        case Stream::device: break;
    }
    return device_info::other_device;
}

Dos::Dos(const Config& config)
    : version_(static_cast<uint16_t>(config.dos_major | config.dos_minor << 8)),
      break_checking_(config.break_checking),
      stdin_stream_(config.stdin_stream),
      stdout_stream_(config.stdout_stream) {
    // By default a redirected handle's bytes are kept for the caller to read back.
    sink_ = [this](uint16_t handle, const char* data, uint16_t length) -> uint16_t {
        outputs_[handle].append(data, length);
        return 0;
    };
}

void Dos::set_break(bool on) {
    break_checking_ = on;
    break_settings_.push_back(on);
}

bool Dos::stream_of(uint16_t handle, Stream& stream) const {
    switch (handle) {
        case stdin_handle: stream = stdin_stream_; return true;
        case stdout_handle: stream = stdout_stream_; return true;
        case stderr_handle: stream = Stream::console; return true;
        default: return false;
    }
}

uint16_t Dos::write_redirected(uint16_t handle, const char* data, uint16_t length) {
    if (handle == stdout_handle && stdout_error_ != 0) return stdout_error_;
    return sink_(handle, data, length);
}

const std::string& Dos::output(uint16_t handle) const {
    static const std::string nothing;
    const auto it = outputs_.find(handle);
    return it == outputs_.end() ? nothing : it->second;
}

}  // namespace model
