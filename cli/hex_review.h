// The pieces q73fit show, diff and device print a HEX file's six memories with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/six_memories.h"

namespace q73::cli {

// The content of a file named by path, or of a kept image named by its SHA-256 (or a prefix
// of it); nothing with the reason on stderr. path and sha256, when given, receive the file's.
std::optional<conversion::HexContent> LoadNamedHex(const std::string& name, std::string* path,
                                                   std::string* sha256);

// The six memories as show prints them: six lines of 16 values each, * after a value that
// differs from the template's (when the template could be read).
std::string MemoriesTable(const conversion::HexContent& content,
                          const conversion::HexContent& templateContent);
// The same as a JSON array of {name, address, values, differs_from_template}.
void AppendMemoriesJson(const conversion::HexContent& content,
                        const conversion::HexContent& templateContent, std::string& json);

// The bytes of the six memories in which a and b differ, as diff prints them.
std::string DifferenceLines(const conversion::HexContent& a, const conversion::HexContent& b);
void AppendDifferencesJson(const conversion::HexContent& a, const conversion::HexContent& b,
                           std::string& json);

}  // namespace q73::cli
