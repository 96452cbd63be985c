// A burn record as JSON: one object, a member per column named as the columns are (start_time …
// chain), as q73fit history --json, device --json and the report's JSON write it.
#pragma once

#include <string>

#include "record/record_format.h"

namespace q73::record {

void AppendRecordJson(const BurnRecord& record, std::string& json);

}  // namespace q73::record
