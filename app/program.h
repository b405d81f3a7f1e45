// The program's entry pieces shared by the real program and the tests.
#pragma once

#include "platform/ui/runtime.h"

// Binds every handler routine of both windows by the names the forms use.
void BindAllHandlers(ui::HandlerTable& table);
