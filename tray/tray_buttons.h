// The buttons read from the notification area's toolbar by the latest scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TrayButtonEntry {
  std::string tipText;   // the button's text, its icon's tip
  int32_t visibleCount;  // buttons from the first up to this one whose state is not hidden
};

using TrayButtonList = std::vector<TrayButtonEntry>;
