// Small helpers that keep a form description one line per control.
#pragma once

#include "platform/ui/form.h"

namespace ui {

// Stores a copy in form.controls and returns that stored copy. The reference goes stale once a
// later push_back reallocates, so finish editing it before adding the next control.
inline ControlDesc& Add(FormDesc& form, const char* name, Kind kind, const char* container,
                            Rect rect, const char* text = "") {
  ControlDesc c;
  c.name = name;
  c.kind = kind;
  c.container = container;
  c.rect = rect;
  c.text = text;
  form.controls.push_back(c);
  return form.controls.back();
}

inline ControlDesc& AddButton(FormDesc& form, const char* name, const char* container, Rect rect,
                                  const char* caption, const char* handler) {
  ControlDesc& c = Add(form, name, Kind::Button, container, rect, caption);
  c.events = {{Event::Clicked, handler}};
  return c;
}

}  // namespace ui
