// The character-wise matcher against PCRE2 run directly on the decoded text:
// the same matches, and every offset maps back to exactly the bytes whose
// decoding is the matched UTF-8. Input: one flag byte (bit 0: case-blind), a
// pattern length byte, the pattern, then the text (both GBK/GB18030).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/regex/gbk_decode.h"
#include "platform/regex/rx.h"

namespace {

struct Span {
  size_t begin, end;
  bool group;
  size_t groupBegin, groupEnd;
};

// All matches of `code` in the UTF-8 text, stepping on as rx::FindAll promises.
// False when PCRE2 gave up (a match limit), so that only a prefix counts.
bool Oracle(pcre2_code* code, const std::string& t, std::vector<Span>& out) {
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  const auto* s = reinterpret_cast<PCRE2_SPTR>(t.data());
  size_t start = 0;
  bool complete = true;
  while (start <= t.size()) {
    const int rc = pcre2_match(code, s, t.size(), start, PCRE2_NO_JIT, md, nullptr);
    if (rc < 0) {
      complete = rc == PCRE2_ERROR_NOMATCH;
      break;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    if (ov[1] < ov[0] || ov[1] < start) break;
    Span m{ov[0], ov[1], false, 0, 0};
    if (captures >= 1 && ov[2] != PCRE2_UNSET && ov[3] >= ov[2]) m = Span{ov[0], ov[1], true, ov[2], ov[3]};
    out.push_back(m);
    if (ov[1] > ov[0]) {
      start = ov[1];
    } else {
      if (ov[1] >= t.size()) break;
      const unsigned char lead = static_cast<unsigned char>(t[ov[1]]);
      start = ov[1] + (lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
    }
  }
  pcre2_match_data_free(md);
  return complete;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const bool caseless = data[0] & 1;
  const size_t patternLength = std::min<size_t>(data[1], size - 2);
  const std::string pattern(reinterpret_cast<const char*>(data) + 2, patternLength);
  const std::string text(reinterpret_cast<const char*>(data) + 2 + patternLength, size - 2 - patternLength);

  const std::string p8 = rx::detail::DecodeGbk(pattern);
  const std::string t8 = rx::detail::DecodeGbk(text);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p8.data()), p8.size(),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (caseless ? PCRE2_CASELESS : 0), &error,
                                   &errorOffset, nullptr);
  const rx::Pattern compiled = rx::Compile(pattern, !caseless);
  Check(compiled.IsValid() == (code != nullptr));
  const std::vector<rx::Match> got = rx::FindAll(compiled, text);
  if (!code) {
    Check(got.empty());
    return 0;
  }
  std::vector<Span> want;
  const bool complete = Oracle(code, t8, want);
  pcre2_code_free(code);

  Check(got.size() <= want.size());
  if (complete) Check(got.size() == want.size());
  size_t before = 0, before8 = 0;  // the end of the previous match, in both texts
  for (size_t i = 0; i < got.size(); ++i) {
    const rx::Match& g = got[i];
    const Span& w = want[i];
    Check(before <= g.begin && g.begin <= g.end && g.end <= text.size());
    // The bytes since the previous match decode to exactly the UTF-8 since it
    // (both ends are character boundaries, so the pieces decode as the whole).
    Check(rx::detail::DecodeGbk(text.substr(before, g.begin - before)).size() == w.begin - before8);
    before = g.end;
    before8 = w.end;
    Check(rx::detail::DecodeGbk(text.substr(g.begin, g.end - g.begin)) == t8.substr(w.begin, w.end - w.begin));
    Check(g.hasGroup1 == w.group);
    if (w.group) Check(rx::detail::DecodeGbk(g.group1) == t8.substr(w.groupBegin, w.groupEnd - w.groupBegin));
  }
  return 0;
}
