/*
 * Binds the catalogue, player and tray handlers into one shared table.
 */
#include "app/program.h"

#include "catalogue/catalogue.h"
#include "player/player.h"
#include "tray/tray.h"

void BindAllHandlers(ui::HandlerTable& table) {
  BindCatalogueHandlers(table);
  BindPlayerHandlers(table);
  BindTrayHandlers(table);
}
