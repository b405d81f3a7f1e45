// A chapter page load in an open player window with the page replaced by the
// input: nothing crashes, and every chapter title and play query listed are
// bytes of the page.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/regex/gbk_decode.h"
#include "platform/text/text.h"
#include "player/player.h"
#include "tests/fuzz/fake_net.h"
#include "tests/fuzz/handler_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HandlerProgram& program = HandlerProgram::Get();
  static ui::Window* player = [&] {
    fuzznet::SetBody("");
    gBookId = "Book/p0001";
    gBookTitle = "x";
    return &program.rt().Load(forms::PlayerForm());
  }();
  const std::string body(reinterpret_cast<const char*>(data), size);
  fuzznet::SetBody(body);
  LoadChapterPage(0);

  // Matches hold whole characters: decoded, an item is a piece of the decoded page.
  const std::string page = rx::detail::DecodeGbk(text::CutAtZero(text::Utf8ToGb18030(body)));
  const ui::ListView& list = player->Get<ui::ListView>("超级列表框1");
  for (int item = 0; item < list.ItemCount(); ++item) {
    for (int column : {0, 1}) {
      if (page.find(rx::detail::DecodeGbk(list.ItemText(item, column))) == std::string::npos) std::abort();
    }
  }
  return 0;
}
