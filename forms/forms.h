// The program's two windows as data: every control's name, kind, container,
// place, design state and the handler routine its events run.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace forms {

const ui::FormDesc& MainForm();
const ui::FormDesc& PlayerForm();

// Every handler routine name that the two forms bind.
std::vector<std::string> HandlerNames();

}  // namespace forms
