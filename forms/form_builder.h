// Small helpers that keep the two form descriptions one line per control.
#pragma once

#include "platform/ui/form.h"

namespace forms {

// Appends a described control to the form and returns a reference to the stored copy so callers
// can set more fields; the reference stays valid only until the next push into the same form.
inline ui::ControlDesc& Add(ui::FormDesc& form, const char* name, ui::Kind kind, const char* container,
                            ui::Rect rect, const char* text = "") {
  ui::ControlDesc c;
  c.name = name;
  c.kind = kind;
  c.container = container;
  c.rect = rect;
  c.text = text;
  form.controls.push_back(c);
  return form.controls.back();
}

// Makes a button bound only to its click handler.
inline ui::ControlDesc& AddButton(ui::FormDesc& form, const char* name, const char* container, ui::Rect rect,
                                  const char* caption, const char* handler) {
  ui::ControlDesc& c = Add(form, name, ui::Kind::Button, container, rect, caption);
  c.events = {{ui::Event::Clicked, handler}};
  return c;
}

}  // namespace forms
