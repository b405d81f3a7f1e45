#pragma once
// The program's file services. Paths are byte strings (GBK where they hold
// Chinese names), separated by '/'.

#include <string>
#include <string_view>

namespace files {

// Full path of the running executable.
std::string ProgramPath();

// The directory part of `path` ("/a/b/c" -> "/a/b", "/a" -> "/", "c" -> "."),
// trailing slashes ignored.
std::string DirName(std::string_view path);

// The last component of `path` ("/a/b/c" -> "c", "/a/b/" -> "b", "/" -> "/",
// "" -> "").
std::string BaseName(std::string_view path);

bool Exists(const std::string& path);

// The whole file, or an empty string when it is missing or unreadable.
std::string ReadAll(const std::string& path);

// Replaces `path` with `bytes`, creating missing parent directories. Atomic:
// see ReplaceFile.
bool WriteAll(const std::string& path, std::string_view bytes);

// Creates `dir` and its missing parents. True when it is a directory then.
bool CreateDirectories(const std::string& dir);

// Replaces `path` with `bytes` through a temporary file in the same directory
// that is written, flushed to disk and renamed over `path`, so that a crash or
// a full disk leaves either the old or the new content, never a truncated
// file. The directory must exist. An existing file keeps its permissions. A
// regular file that already holds exactly `bytes` is left as it is: nothing
// is written, nothing flushed.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Removes the temporary files ReplaceFile leaves beside `path` when it is
// interrupted before its rename ("<name>.tmp-" and six letters or digits).
// Only regular files of exactly that naming, in that directory, are removed,
// and only those no running write holds: ReplaceFile keeps its temporary file
// locked (flock) from its creation to the rename, and a file whose lock cannot
// be taken at once is left alone.
void RemoveStaleTemporaries(const std::string& path);

// "C:\WINDOWS\system32\x.dll" -> settings::DataRoot() + "/drive_c/WINDOWS/system32/x.dll".
// The drive letter is lower-cased; backslashes become '/' (a GBK trail byte
// 0x5C is left alone). A path without a drive letter only has its
// backslashes turned. A path with a ".." component gives "".
std::string MapWindowsPath(std::string_view winPath);

}  // namespace files
