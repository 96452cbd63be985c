// A whole number as the record and its index write it: decimal digits (a minus sign before
// them for a signed number) and nothing else.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace q73::record {

template <typename Number>
std::optional<Number> DecimalNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace q73::record
