// Texts that many rows of a report share (a station, a HEX file, its digest), kept once in a
// pool that the report holds: a whole period's report has a row for every device, and each
// row naming its own copies would make the report grow by those copies per device.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

namespace q73::report {

class TextPool {
 public:
  // The pool's copy of text, which stays where it is as long as the pool does.
  const std::string* Intern(std::string_view text) { return &*texts_.emplace(text).first; }

 private:
  std::unordered_set<std::string> texts_;
};

// A text of a pool, read as a string; empty when made from nothing.
class PooledText {
 public:
  PooledText() = default;
  explicit PooledText(const std::string* text) : text_(text != nullptr ? text : &Empty()) {}

  const std::string& str() const { return *text_; }
  operator std::string_view() const { return *text_; }
  bool empty() const { return text_->empty(); }
  friend bool operator==(const PooledText& a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const PooledText& text) {
    return out << text.str();
  }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  const std::string* text_ = &Empty();
};

}  // namespace q73::report
