/*
 * Writes a record's fields by walking RecordColumns(), in that order, so a column added there
 * appears here too.
 */
#include "record/record_json.h"

#include "platform/json_text.h"

namespace q73::record {

void AppendRecordJson(const BurnRecord& record, std::string& json) {
  json += '{';
  for (const RecordColumn& column : RecordColumns()) {
    if (&column != &RecordColumns().front()) {
      json += ',';
    }
    platform::AppendJsonString(column.jsonName, json);
    json += ':';
    const std::string value = column.get(record);
    if (!column.numeric) {
      platform::AppendJsonString(value, json);
    } else {
      // The column's text goes in unquoted; an empty one becomes null, as JSON needs a value after
      // the colon.
      json += value.empty() ? "null" : value;
    }
  }
  json += '}';
}

}  // namespace q73::record
