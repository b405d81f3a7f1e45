// The program's handlers on the headless backend, set up once per fuzz
// process, with the main window loaded.
#pragma once

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program.h"
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/ui/headless/headless.h"

class HandlerProgram {
 public:
  HandlerProgram() : scope_(backend_, Bound(table_)) {
    backend_.SetHorizonMs(LLONG_MAX / 4);  // every failed list read waits 5 s of virtual time
    media::InstallMediaPlayer(scope_.Get(), [] { return media::MakeSimulatedEngine(); });
    const std::string data = backend_.ProgramDirectory() + "/data";
    ::setenv("KORVANE_DATA", data.c_str(), 1);
    ::setenv("KORVANE_AUDIO", "null", 1);
    ::setenv("KORVANE_SITE", "http://127.0.0.1:9/", 1);  // never reached: the network is replaced
    scope_.Get().Load(forms::MainForm());
  }
  ui::Runtime& rt() { return scope_.Get(); }

  static HandlerProgram& Get() {
    static HandlerProgram* program = new HandlerProgram;  // lives as long as the process
    return *program;
  }

 private:
  static ui::HandlerTable& Bound(ui::HandlerTable& table) {
    BindAllHandlers(table);
    return table;
  }
  ui::headless::FatalAsException fatal_;
  ui::headless::Backend backend_;
  ui::HandlerTable table_;
  ui::RuntimeScope scope_;
};
