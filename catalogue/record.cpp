/*
 * Reads and writes single keys of Record.ini in the program's folder through the ini library;
 * every call rebuilds the path, and listening keys go under one section while the warning note
 * goes under another.
 */
#include "catalogue/record.h"

#include "platform/ini/ini.h"
#include "platform/ui/runtime.h"

const char* const kRecordSection = "听小说";
const char* const kRecordNoteSection = "说明";
const char* const kTrue = "真";
const char* const kFalse = "假";

std::string RecordPath() { return ui::Rt().ProgramDir() + "/Record.ini"; }

std::string ReadRecord(const std::string& key, const std::string& def) {
  return ini::Read(RecordPath(), kRecordSection, key, def);
}

void WriteRecord(const std::string& key, const std::string& value) {
  ini::Write(RecordPath(), kRecordSection, key, value);  // a failed write changes nothing else
}

void WriteRecordNote() {
  ini::Write(RecordPath(), kRecordNoteSection, "注意", "请不要改变本文件内容，否则会造成错误播放文件");
}
