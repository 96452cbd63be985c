/*
 * Appends JSON to a text the caller owns: a quoted string, or a burn record as one object.
 * AppendRecordJson walks the record's columns and passes names and non-numeric values through
 * AppendJsonString.
 */
#include "cli/json.h"

#include <cstdio>

namespace q73::cli {

// Runs that need no escape are copied whole: a five-year record is a quarter of a gigabyte.
void AppendJsonString(std::string_view text, std::string& json) {
  json += '"';
  // Start of the text not copied yet. For a"b, a is copied at the quote, and b after the loop.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      continue;
    }
    json.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        json += escaped;
      }
    }
  }
  json.append(text.data() + run, text.size() - run);
  json += '"';
}

void AppendRecordJson(const record::BurnRecord& record, std::string& json) {
  json += '{';
  for (const record::RecordColumn& column : record::RecordColumns()) {
    if (&column != &record::RecordColumns().front()) {
      json += ',';
    }
    AppendJsonString(column.jsonName, json);
    json += ':';
    const std::string value = column.get(record);
    if (!column.numeric) {
      AppendJsonString(value, json);
    } else {
      // Numbers go in unquoted; an empty one needs null to remain valid JSON.
      json += value.empty() ? "null" : value;
    }
  }
  json += '}';
}

}  // namespace q73::cli
