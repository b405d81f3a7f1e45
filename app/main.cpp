// The program: real windows on the toolkit, the media player control on
// libmpv, every handler bound, then the program's own start-up, which runs
// the message loop and ends the process.
#include "app/program.h"
#include "catalogue/catalogue.h"
#include "platform/dynlib/dynlib.h"
#include "platform/files/settings.h"
#include "platform/media/media.h"
#include "platform/ui/wx/wx_backend.h"

int main(int argc, char** argv) {
  if (!ui::StartToolkit(argc, argv)) return 1;
  ui::WxBackend backend;
  ui::HandlerTable handlers;
  BindAllHandlers(handlers);
  ui::RuntimeScope runtime(backend, handlers);
  // libmpv is opened only once a player control exists, in the background, so
  // that it is ready by the time the listener picks a chapter.
  media::InstallMediaPlayer(runtime.Get(), [] {
    dynlib::mpv::Preload();
    return media::MakeMpvEngine(settings::AudioOutput());
  });
  StartProgram();
}
