#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "forms/forms.h"
#include "platform/files/files.h"
#include "player/player.h"
#include "tray/tray.h"

void CatalogueModule_Init() {}

void StartProgram() {
  ui::Runtime& rt = ui::Rt();
  // A kill or a crash in the middle of a write leaves its temporary file
  // behind; clear those before anything reads the record.
  files::RemoveStaleTemporaries(RecordPath());
  files::RemoveStaleTemporaries(SkinFilePath());
  InitTrayButtonList();
  rt.RegisterExitRoutine(&FreeGlobals);
  TrayModule_Init();
  PlayerModule_Init();
  SpareModule_Init();
  CatalogueModule_Init();
  rt.Load(forms::MainForm());
  rt.RunMessageLoop();
  rt.EndProcess(0);
}

ui::Window& MainWnd() {
  ui::Window* w = ui::Rt().Find(forms::MainForm().name);
  if (!w) ui::Fatal("the main window does not exist");
  return *w;
}

ui::Window* PlayerWnd() { return ui::Rt().Find(forms::PlayerForm().name); }
