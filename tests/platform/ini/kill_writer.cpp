// Rewrites one value of the record from generation argv[2] on, one write after
// another, until it is killed. Writes one byte to stdout once it has started
// and one after every write.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ini/ini.h"
#include "tests/platform/ini/kill_record.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string path = argv[1];
  unsigned long n = std::strtoul(argv[2], nullptr, 10);
  if (::write(1, "+", 1) != 1) return 3;
  for (;;) {
    if (!ini::Write(path, killtest::kSection, killtest::kKey, killtest::Value(++n))) return 1;
    if (::write(1, ".", 1) != 1) return 3;
  }
}
