// The settings file, as any bytes: decoded into well-formed UTF-8 whatever its encoding, and
// a record_folder, when there is one, on one line and without blanks around it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/text_decoding.h"
#include "programming/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      q73::platform::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(q73::platform::IsUtf8(text));
  const q73::programming::Settings settings = q73::programming::ParseSettings(text);
  if (settings.recordFolder) {
    const std::string& folder = *settings.recordFolder;
    FUZZ_CHECK(!folder.empty());
    FUZZ_CHECK(folder.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(folder.front() != ' ' && folder.back() != ' ');
  }
  return 0;
}
