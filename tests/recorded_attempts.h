// The attempts of a record as its readers give them, without their chains and signatures: what the
// tests of recoveries and cut-back lines compare.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/record_file.h"

namespace q73::test {

inline std::vector<record::BurnRecord> RecordedAttempts(const std::string& path) {
  record::RecordReader reader(path);
  std::vector<record::BurnRecord> records;
  while (std::optional<record::BurnRecord> attempt = reader.Next()) {
    attempt->chain.clear();
    attempt->signature.clear();
    records.push_back(std::move(*attempt));
  }
  return records;
}

}  // namespace q73::test
