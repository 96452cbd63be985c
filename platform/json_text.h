// Text as a JSON string, the one way q73fit writes JSON: always valid UTF-8 (bytes that are no
// UTF-8, a GBK file name or a host name, as U+FFFD), control characters escaped.
#pragma once

#include <string>
#include <string_view>

namespace q73::platform {

// text as a JSON string, quotes included, appended to json.
void AppendJsonString(std::string_view text, std::string& json);

}  // namespace q73::platform
