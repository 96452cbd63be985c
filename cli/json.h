// The little JSON q73fit writes: strings escaped, appended to the output as it grows.
#pragma once

#include <string>
#include <string_view>

#include "record/record_format.h"

namespace q73::cli {

// text as a JSON string, appended to json.
void AppendJsonString(std::string_view text, std::string& json);

// A burn record as one JSON object, a member per column named as the columns are
// (start_time … chain), appended to json.
void AppendRecordJson(const record::BurnRecord& record, std::string& json);

}  // namespace q73::cli
