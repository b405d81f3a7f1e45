// A list page load with the page replaced by the input: nothing crashes, and
// every title and link in the grid are bytes of the page the program read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/regex/gbk_decode.h"
#include "platform/text/text.h"
#include "tests/fuzz/fake_net.h"
#include "tests/fuzz/handler_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HandlerProgram& program = HandlerProgram::Get();
  const std::string body(reinterpret_cast<const char*>(data), size);
  fuzznet::SetBody(body);
  gListUrl = "http://127.0.0.1:9/0-a.html";
  LoadListPage();

  // The converted page, or the page as it came when that was too short.
  // Matches hold whole characters: decoded, a cell is a piece of the decoded page.
  const std::string converted = rx::detail::DecodeGbk(text::CutAtZero(text::Utf8ToGb18030(body)));
  const std::string plain = rx::detail::DecodeGbk(text::CutAtZero(body));
  const ui::Grid& grid = MainWnd().Get<ui::Grid>("高级表格1");
  for (int row = 1; row < grid.RowCount(); ++row) {
    for (int column : {0, 1, 3, 4}) {
      const std::string cell = rx::detail::DecodeGbk(grid.Cell(row, column));
      if (converted.find(cell) == std::string::npos && plain.find(cell) == std::string::npos) std::abort();
    }
  }
  (void)program;
  return 0;
}
