/*
 * Compiles GBK patterns and runs them over GBK texts by decoding both to UTF-8, matching with
 * PCRE2 and mapping each match offset back to the original bytes. Pattern and Subject keep their
 * PCRE2 code and decoded text behind Impl, and Matcher, a friend of both, is the only reader of
 * them. A Subject is decoded once with its offset map and can serve many patterns, while the
 * string_view FindAll decodes a fresh one per call. Each thread keeps one match context and JIT
 * stack, reused across calls.
 */
#include "platform/regex/rx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <limits>

#include "gbk_decode.h"

namespace rx {

struct Pattern::Impl {
  pcre2_code* code = nullptr;
  uint32_t captureCount = 0;
  ~Impl() { pcre2_code_free(code); }
};

struct Subject::Impl {
  explicit Impl(std::string_view text) : decoded(text, true) {}
  detail::Decoded decoded;  // UTF-8, the original text and the offsets back into it
};

Pattern::Pattern() = default;
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::IsValid() const { return impl_ && impl_->code; }

Pattern Compile(std::string_view gbkPattern, bool caseSensitive) {
  Pattern pattern;
  // Decoding first keeps GBK trail bytes such as '^' or '|' from acting as
  // metacharacters.
  const std::string utf8 = detail::DecodeGbk(gbkPattern);
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (!caseSensitive) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  auto impl = std::make_unique<Pattern::Impl>();
  impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options, &error, &errorOffset,
                             nullptr);
  if (!impl->code) return pattern;
  // FindAll reads group 1 only when this count is at least one, so ovector slots 2 and 3 exist.
  pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &impl->captureCount);
  pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  pattern.impl_ = std::move(impl);
  return pattern;
}

Subject::Subject(std::string_view gbkText) {
  // The offset map holds 32-bit offsets; a larger text matches nothing.
  if (gbkText.size() >= std::numeric_limits<uint32_t>::max()) return;
  impl_ = std::make_unique<Impl>(gbkText);
}

Subject::~Subject() = default;
Subject::Subject(Subject&&) noexcept = default;
Subject& Subject::operator=(Subject&&) noexcept = default;

namespace {

// Per-thread match context with a JIT stack large enough for lazy spans over
// whole pages.
class MatchResources {
 public:
  MatchResources() {
    context_ = pcre2_match_context_create(nullptr);
    // The JIT stack starts at 32 KiB and may grow to 16 MiB. If either creation fails, no stack is
    // assigned and matching falls back to PCRE2's default.
    stack_ = pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr);
    if (context_ && stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~MatchResources() {
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
  }
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;
  pcre2_match_context* context() const { return context_; }

 private:
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
};

struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

// Gives a character's UTF-8 length from its lead byte, for example 0xE4 gives 3. It is only called
// at a match end, which is always a character start.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

class Matcher {
 public:
  static std::vector<Match> FindAll(const Pattern& pattern, const Subject& subject) {
    std::vector<Match> matches;
    if (!pattern.IsValid() || !subject.impl_) return matches;
    const Pattern::Impl& p = *pattern.impl_;
    const Subject::Impl& s = *subject.impl_;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(p.code, nullptr));
    if (!md) return matches;
    // One set of resources per thread, created on the first call in that thread and kept for later
    // calls.
    thread_local MatchResources resources;
    const detail::Decoded& d = s.decoded;
    const auto* text = reinterpret_cast<PCRE2_SPTR>(d.data());
    const size_t length = d.size();
    size_t start = 0;
    // The bound is inclusive so that an empty match at the very end of the text is still found.
    while (start <= length) {
      // The subject is valid UTF-8 by construction.
      const int rc = pcre2_match(p.code, text, length, start, PCRE2_NO_UTF_CHECK, md.get(), resources.context());
      if (rc < 0) break;  // no further match, or a limit was hit
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
      if (ov[1] < ov[0] || ov[1] < start) break;  // \K oddities: stop rather than loop
      Match m;
      m.begin = d.SourceOffset(ov[0]);
      m.end = d.SourceOffset(ov[1]);
      // ov[2] is PCRE2_UNSET when group 1 did not take part, and then hasGroup1 stays false.
      if (p.captureCount >= 1 && ov[2] != PCRE2_UNSET && ov[3] >= ov[2]) {
        m.hasGroup1 = true;
        const size_t groupBegin = d.SourceOffset(ov[2]);
        // The group's start and end are mapped back separately, and the original bytes between
        // them are copied.
        m.group1 = std::string(d.source().substr(groupBegin, d.SourceOffset(ov[3]) - groupBegin));
      }
      matches.push_back(std::move(m));
      if (ov[1] > ov[0]) {
        start = ov[1];
      } else {
        if (ov[1] >= length) break;
        start = ov[1] + Utf8Length(text[ov[1]]);
      }
    }
    return matches;
  }
};

std::vector<Match> FindAll(const Pattern& pattern, const Subject& subject) {
  return Matcher::FindAll(pattern, subject);
}

std::vector<Match> FindAll(const Pattern& pattern, std::string_view gbkText) {
  if (!pattern.IsValid()) return {};
  // The temporary Subject is decoded for this call only and lives until the call returns.
  return Matcher::FindAll(pattern, Subject(gbkText));
}

}  // namespace rx
