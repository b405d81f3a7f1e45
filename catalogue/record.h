// The listening record "Record.ini" beside the program: every read goes to the
// file and every write goes to the file at once.
#pragma once

#include <string>

extern const char* const kRecordSection;      // "听小说"
extern const char* const kRecordNoteSection;  // "说明"
extern const char* const kTrue;               // "真"
extern const char* const kFalse;              // "假"

std::string RecordPath();
std::string ReadRecord(const std::string& key, const std::string& def);
void WriteRecord(const std::string& key, const std::string& value);
void WriteRecordNote();
