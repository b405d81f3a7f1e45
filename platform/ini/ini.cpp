#include "platform/ini/ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace ini {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// ASCII letters compare without case; a double-byte character compares
// exactly, so that a trail byte that happens to be a letter is not folded.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Offset of the first `c` that is a character of its own (not a trail byte).
size_t FindChar(std::string_view s, char c, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == c) return i;
    if (IsLeadByte(s[i])) ++i;
  }
  return std::string_view::npos;
}

struct Line {
  size_t begin;  // first byte
  size_t end;    // end of the content, before the line end
  size_t next;   // first byte of the next line
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the lines start: after a UTF-8 byte-order mark, if any.
size_t ContentStart(std::string_view data) {
  return data.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// Lines end in "\r\n", "\n" or "\r" alone, as a text editor reads them. Neither
// byte is ever part of a GBK character.
std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  size_t begin = ContentStart(data);
  while (begin < data.size()) {
    const size_t end = data.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      lines.push_back({begin, data.size(), data.size()});
      break;
    }
    const size_t next = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? end + 2 : end + 1;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

// "[name]" -> name. A missing ']' takes the rest of the line.
std::optional<std::string> SectionName(std::string_view content) {
  const std::string t = text::Trim(content);
  if (t.empty() || t[0] != '[') return std::nullopt;
  const size_t close = FindChar(t, ']', 1);
  return text::Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct Entry {
  std::string key;
  size_t equals;  // offset of '=' in the line's content
};

std::optional<Entry> ParseEntry(std::string_view content) {
  const std::string t = text::Trim(content);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  const size_t eq = content.find('=');  // '=' is never a GBK trail byte
  if (eq == std::string_view::npos) return std::nullopt;
  return Entry{text::Trim(content.substr(0, eq)), eq};
}

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// Quotes a value that reading would otherwise change.
std::string Encode(std::string_view value) {
  if (value.empty()) return {};
  const bool blanks = IsBlank(value.front()) || IsBlank(value.back());
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (blanks || quoted) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether reading the lines a write makes finds the section, the key and the
// value again (a lone lead byte at the end of a section name, for one, would
// take the closing ']' as its trail byte).
bool ReadsBack(const std::string& section, const std::string& key, std::string_view value, const std::string& encoded) {
  const auto name = SectionName("[" + section + "]");
  if (!name || !SameName(*name, section)) return false;
  const std::string line = key + "=" + encoded;
  const auto entry = ParseEntry(line);
  return entry && SameName(entry->key, key) && Unquote(text::Trim(std::string_view(line).substr(entry->equals + 1))) == value;
}

// The file's bytes; an empty string for a missing file, nothing when it exists
// but cannot be read (so that a write never replaces what it could not see).
std::optional<std::string> ReadForWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0 ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

std::string Read(const std::string& path, std::string_view section, std::string_view key, std::string_view def) {
  const std::string wantSection = text::Trim(section);
  const std::string wantKey = text::Trim(key);
  const std::string data = files::ReadAll(path);
  bool inSection = false;
  for (const Line& line : SplitLines(data)) {
    const std::string_view content = std::string_view(data).substr(line.begin, line.end - line.begin);
    if (const auto name = SectionName(content)) {
      inSection = SameName(*name, wantSection);
      continue;
    }
    if (!inSection) continue;
    const auto entry = ParseEntry(content);
    if (entry && SameName(entry->key, wantKey)) return Unquote(text::Trim(content.substr(entry->equals + 1)));
  }
  return std::string(def);
}

bool Write(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  const std::string wantSection = text::Trim(section);
  const std::string wantKey = text::Trim(key);
  if (wantKey.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      wantKey.find('=') != std::string::npos || wantKey[0] == ';' || wantKey[0] == '[' ||
      FindChar(wantSection, ']') != std::string::npos) {
    return false;
  }
  const std::string encoded = Encode(value);
  if (!ReadsBack(wantSection, wantKey, value, encoded)) return false;
  const std::optional<std::string> old = ReadForWrite(path);
  if (!old) return false;
  const std::string& data = *old;
  const std::vector<Line> lines = SplitLines(data);

  // Find the key in any section of that name; remember where the first such
  // section's last non-blank line is, to append the key there otherwise.
  std::optional<size_t> appendAfter;
  bool inSection = false;
  bool inFirstSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view content = std::string_view(data).substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (const auto name = SectionName(content)) {
      inSection = SameName(*name, wantSection);
      inFirstSection = inSection && !appendAfter;
      if (inFirstSection) appendAfter = i;
      continue;
    }
    if (!inSection) continue;
    if (const auto entry = ParseEntry(content); entry && SameName(entry->key, wantKey)) {
      const size_t valueBegin = lines[i].begin + entry->equals + 1;
      return files::ReplaceFile(path, data.substr(0, valueBegin) + encoded + data.substr(lines[i].end));
    }
    if (inFirstSection && !text::Trim(content).empty()) appendAfter = i;
  }

  const std::string entryLine = wantKey + "=" + encoded + "\r\n";
  if (appendAfter) {
    const Line& after = lines[*appendAfter];
    const std::string separator = after.next == after.end ? "\r\n" : "";  // last line had no line end
    return files::ReplaceFile(path, data.substr(0, after.next) + separator + entryLine + data.substr(after.next));
  }
  const bool endsInLineEnd = data.size() == ContentStart(data) || data.back() == '\n' || data.back() == '\r';
  const std::string separator = endsInLineEnd ? "" : "\r\n";
  return files::ReplaceFile(path, data + separator + "[" + wantSection + "]\r\n" + entryLine);
}

}  // namespace ini
