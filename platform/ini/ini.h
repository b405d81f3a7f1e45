#pragma once
// INI files with the semantics of the Windows profile functions. Texts are
// GBK bytes.

#include <string>
#include <string_view>

namespace ini {

// The value of `key` in `section`, or `def` when the file, the section or the
// key is missing. Section and key names compare ASCII-case-insensitively;
// blanks around names and values are dropped, and so is one pair of matching
// double or single quotes around the value. Lines starting with ';' are
// comments. The first occurrence wins. A UTF-8 byte-order mark at the top is
// skipped; lines end in "\r\n", "\n" or "\r".
std::string Read(const std::string& path, std::string_view section, std::string_view key, std::string_view def);

// Sets `key` in `section` to `value`, creating the file, the section (at the
// end of the file) or the key (at the end of its section) when missing. Every
// other byte of the file is kept; created lines end in "\r\n". A value that
// would not read back unchanged (surrounding blanks or quotes) is written
// quoted. The file is replaced atomically; on failure the old content stays
// and false is returned. Names and values holding a line break, a key holding
// '=', a section holding ']' and anything else that reading would not find
// again (a section name ending in a lone GBK lead byte) are refused.
bool Write(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace ini
