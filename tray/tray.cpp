/*
 * Registers the tray routines in the handler table by the names the forms use; the tray-event
 * wrapper always returns 0.
 */
#include "tray/tray.h"

void BindTrayHandlers(ui::HandlerTable& table) {
  table.Bind("PlayerWindow_Destroying", ui::Call<PlayerWindow_Destroying>);
  table.Bind("PlayerWindow_SizeChanged", ui::Call<PlayerWindow_SizeChanged>);
  table.Bind("PlayerWindow_TrayEvent", [](int kind) {
    PlayerWindow_TrayEvent(kind);
    return 0;
  });
  table.Bind("AnimateTrayIcon", ui::Call<AnimateTrayIcon>);
}
