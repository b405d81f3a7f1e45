#pragma once
// Regular expressions over GBK texts, matched character by character.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rx {

// A compiled pattern. An invalid pattern gives a Pattern that matches nothing.
class Pattern {
 public:
  Pattern();
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  bool IsValid() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend Pattern Compile(std::string_view, bool);
  friend class Matcher;
};

// The one option is case-sensitivity. `.` does not match a newline.
Pattern Compile(std::string_view gbkPattern, bool caseSensitive = true);

// A GBK text prepared once for any number of patterns.
class Subject {
 public:
  explicit Subject(std::string_view gbkText);
  ~Subject();
  Subject(Subject&&) noexcept;
  Subject& operator=(Subject&&) noexcept;
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend class Matcher;
};

struct Match {
  size_t begin = 0;    // byte offsets in the original GBK text
  size_t end = 0;
  std::string group1;  // the original bytes of group 1, empty when it did not take part
  bool hasGroup1 = false;
};

// All non-overlapping matches in order. After an empty match the search goes
// on one character further.
std::vector<Match> FindAll(const Pattern& pattern, const Subject& subject);
std::vector<Match> FindAll(const Pattern& pattern, std::string_view gbkText);

}  // namespace rx
