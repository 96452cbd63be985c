// A serial number as any typed or scanned bytes: either no device and one line saying why
// (none for blank text), or a device whose parts are of their forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "programming/device_serial.h"

namespace {

bool AllOf(const std::string& text, bool (*allowed)(char)) {
  return std::all_of(text.begin(), text.end(), allowed);
}
bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool Visible(char c) {
  return c >= 0x21 && c <= 0x7E;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const q73::programming::SerialReading reading = q73::programming::ReadDeviceSerial(text);
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (!reading.device) {
    FUZZ_CHECK(reading.error.empty() == blank);
    FUZZ_CHECK(reading.error.find_first_of("\r\n") == std::string::npos);
    return 0;
  }
  const q73::programming::DeviceSerial& device = *reading.device;
  FUZZ_CHECK(reading.error.empty());
  FUZZ_CHECK(!device.serial.empty() && device.serial.size() <= 40);
  FUZZ_CHECK(AllOf(device.serial, Visible));
  FUZZ_CHECK(device.gtin.empty() || (device.gtin.size() == 14 && AllOf(device.gtin, Digit)));
  FUZZ_CHECK(device.lot.size() <= 20 && AllOf(device.lot, Visible));
  for (const std::string* date : {&device.producedOn, &device.expiresOn}) {
    FUZZ_CHECK(date->empty() || (date->size() == 6 && AllOf(*date, Digit)));
  }
  FUZZ_CHECK(q73::programming::DescribeDevice(device).find(device.serial) != std::string::npos);
  return 0;
}
