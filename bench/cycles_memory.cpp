// Memory of a long-running program on the headless backend: resident memory
// (VmRSS) after 1,000 player-window cycles (open a book, play a chapter, close
// the window) and after 1,000 list-page loads, with the stand-in site on
// loopback. A flat line from cycle 100 on means nothing is kept per cycle.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "tests/support/program_fixture.h"

namespace {

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

class Cycles : public ProgramTest {
 public:
  void TestBody() override {}

  void PlayerCycle(int cycle) {
    OpenPlayer("Book/p0025", "蜀山", [&](ui::Window& w) {
      w.Get<ui::CheckBox>("选择框1").SetChecked(false);
      w.Get<ui::ListView>("超级列表框1").UserDoubleClick(cycle % 40);
      backend_.AnswerBox(ui::kIdYes);
      w.UserClose();
    });
  }
  void ListLoad() {
    gListUrl = site_.Root() + "0-w.html";
    LoadListPage();
  }
  using ProgramTest::LoadMain;
};

bool Marked(int n) { return n == 1 || n == 10 || n == 100 || n == 250 || n == 500 || n == 750 || n == 1000; }

}  // namespace

int main() {
  Cycles c;
  c.LoadMain();
  std::printf("player-window cycles\n");
  for (int n = 1; n <= 1000; ++n) {
    c.PlayerCycle(n);
    if (Marked(n)) std::printf("  after %4d: VmRSS %ld kB\n", n, RssKb());
  }
  std::printf("list-page loads\n");
  for (int n = 1; n <= 1000; ++n) {
    c.ListLoad();
    if (Marked(n)) std::printf("  after %4d: VmRSS %ld kB\n", n, RssKb());
  }
  return 0;
}
