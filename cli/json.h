// The little JSON q73fit writes: strings escaped, appended to the output as it grows.
#pragma once

#include <string>
#include <string_view>

namespace q73::cli {

// text as a JSON string, appended to json.
void AppendJsonString(std::string_view text, std::string& json);

}  // namespace q73::cli
