// The program: real windows on the toolkit, the media player control on
// libmpv, every handler bound, then the program's own start-up, which runs
// the message loop and ends the process.
#include "app/program.h"
#include "catalogue/catalogue.h"
#include "platform/files/settings.h"
#include "platform/media/media.h"
#include "platform/ui/wx/wx_backend.h"

int main(int argc, char** argv) {
  if (!ui::StartToolkit(argc, argv)) return 1;
  ui::WxBackend backend;
  ui::HandlerTable handlers;
  BindAllHandlers(handlers);
  ui::RuntimeScope runtime(backend, handlers);
  media::InstallMediaPlayer(runtime.Get(), [] { return media::MakeMpvEngine(settings::AudioOutput()); });
  StartProgram();
}
