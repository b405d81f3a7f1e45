/*
 * Builds the environment each program test runs in and the helpers that drive it on the headless
 * backend's clock. EnvScope saves each environment variable the first time it is set and puts
 * every one back when it is destroyed. The ProgramTest constructor binds all handlers, installs a
 * simulated media engine, creates a data directory under the program directory, and points the
 * program's variables at that directory and at the local site server. WhenIdle and When re-post
 * themselves every millisecond until their guard holds, and OpenPlayer relies on that to run its
 * body inside the player's modal load.
 */
#include "tests/support/program_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "app/program.h"
#include "catalogue/catalogue.h"
#include "forms/forms.h"
#include "platform/ini/ini.h"
#include "platform/media/media.h"

void EnvScope::Set(const std::string& name, const std::string& value) {
  // Only the first Set of a name saves a value, so a second Set still restores what was there
  // before the scope touched it; a variable that was absent is saved as nullopt.
  if (!saved_.count(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

// A variable that was absent before its first Set is removed rather than left set to an empty
// string.
EnvScope::~EnvScope() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

namespace {
// Binds the handlers before scope_ is built from the table; table_ is declared before scope_, so
// it already exists when this runs.
ui::HandlerTable& Bound(ui::HandlerTable& table) {
  BindAllHandlers(table);
  return table;
}
}  // namespace

ProgramTest::ProgramTest() : scope_(backend_, Bound(table_)) {
  // Chapters "play" on the virtual clock.
  media::InstallMediaPlayer(rt(), [] { return media::MakeSimulatedEngine(); });
  const std::string data = backend_.ProgramDirectory() + "/data";
  std::filesystem::create_directories(data);
  env_.Set("KORVANE_DATA", data);
  env_.Set("KORVANE_AUDIO", "null");
  // ADD_FAILURE is non-fatal, so setup continues even when the server did not start.
  if (!site_.Start(0)) ADD_FAILURE() << "the stand-in site did not start";
  site_.SetAudioSeconds(0.5);
  env_.Set("KORVANE_SITE", site_.Root());
}

ProgramTest::~ProgramTest() = default;

ui::Window& ProgramTest::LoadMain() { return rt().Load(forms::MainForm()); }

ui::Window& ProgramTest::Main() { return MainWnd(); }

ui::Grid& ProgramTest::Grid() { return Main().Get<ui::Grid>("高级表格1"); }

// Whatever delayMs is, each later check comes 1 ms after the last; WhenIdle(f, 50) with a list
// load running until 70 ms runs f at the first tick from 70 ms on that finds both checks false.
void ProgramTest::WhenIdle(std::function<void()> action, long long delayMs) {
  backend_.After(delayMs, [this, action] {
    if (QuitSensitiveWork::Running() || ListLoadRunning())
      WhenIdle(action, 1);
    else
      action();
  });
}

// Checks first 1 ms from now; a condition that never holds keeps re-posting for as long as the
// backend runs.
void ProgramTest::When(std::function<bool()> condition, std::function<void()> action) {
  backend_.After(1, [this, condition, action] {
    if (condition())
      action();
    else
      When(condition, action);
  });
}

void ProgramTest::WithPlayer(const std::string& bookId, const std::string& title,
                             const std::function<void(ui::Window&)>& body, const std::function<void()>& afterMain) {
  LoadMain();
  if (afterMain) afterMain();
  OpenPlayer(bookId, title, body);
}

void ProgramTest::OpenPlayer(const std::string& bookId, const std::string& title,
                             const std::function<void(ui::Window&)>& body) {
  // The globals name the book before the form loads, because the player window is opened for the
  // book they name.
  gBookTitle = title;
  gBookId = bookId;
  bool ran = false;
  // Queued before LoadModal so that it fires from the player's own event loop once no load is
  // running; body and ran are captured by reference.
  WhenIdle([&] {
    body(*PlayerWnd());
    ran = true;
    // Checked again because body may already have closed the player window itself.
    if (PlayerWnd()) PlayerWnd()->Destroy();
  });
  rt().LoadModal(forms::PlayerForm());
  EXPECT_TRUE(ran) << "the player window's test body never ran";
}

int ProgramTest::RunProgram() { return ui::headless::RunProgram([] { StartProgram(); }); }

std::string ProgramTest::RecordPath() const { return backend_.ProgramDirectory() + "/Record.ini"; }

std::string ProgramTest::Record(const std::string& key, const std::string& section) {
  // Absent keys read back as "<missing>", which tells them apart from keys stored with an empty
  // value.
  return ini::Read(RecordPath(), section, key, "<missing>");
}

void ProgramTest::SetRecord(const std::string& key, const std::string& value, const std::string& section) {
  ini::Write(RecordPath(), section, key, value);
}
