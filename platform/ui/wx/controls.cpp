// Widgets for the model's controls: made at the form's places, kept as the
// model says, their user's actions fed back through the model's User*
// methods; the small kinds whole, the larger ones through their own files.
// Grid and list view changes are applied in batches.
#include "platform/ui/wx/backend_impl.h"

#include <wx/statbox.h>

namespace ui {

using wxui::FromWx;
using wxui::ToWx;

namespace {

// Shown in the model: the control and every container around it.
bool ShownInModel(const Control& c) {
  // A control counts as shown only when it and every container above it are visible, found by
  // walking up through the owner's container names. For example, a visible label inside a hidden
  // group box comes out hidden.
  if (!c.Visible()) return false;
  const std::string& box = c.Desc().container;
  return box.empty() || ShownInModel(c.Owner()[box]);
}

// The same upward walk as ShownInModel, for the disabled flag: one disabled container disables
// everything inside it.
bool EnabledInModel(const Control& c) {
  if (c.Disabled()) return false;
  const std::string& box = c.Desc().container;
  return box.empty() || EnabledInModel(c.Owner()[box]);
}

}  // namespace

// A control's container is made before the control itself, so the container's parent and place are
// known when the child's place is worked out. Timers and balloon tips get a view entry but no
// widget.
void WxBackend::Impl::CreateControl(WindowView& v, Control& c) {
  // Containers reached again through their children are made only once. Repeated calls for a
  // window's controls therefore add nothing.
  if (controls.count(&c)) return;
  const ControlDesc& d = c.Desc();
  // The entry is added before the recursive call. The reference stays good while that call adds
  // more entries, because inserting into a std::map moves no element.
  ControlView& cv = controls[&c];
  cv.model = &c;
  cv.parent = v.client;
  wxPoint origin(0, 0);
  if (!d.container.empty()) {
    Control& box = (*v.model)[d.container];
    CreateControl(v, box);
    const ControlView& bv = controls[&box];
    // A shape box's own widget becomes the parent, so the form's rectangle is taken as relative to
    // the box. Any other container makes the control its sibling, offset by the container's place.
    // For example, a group box at (10,20) with a child at (5,8) puts the child at (15,28) on the
    // client area.
    if (box.GetKind() == Kind::ShapeBox && bv.widget) {
      // Inside a shape box: its child, so the box never hides it.
      cv.parent = bv.widget;
    } else if (bv.parent) {
      cv.parent = bv.parent;
      origin = bv.pos;
    }
  }
  cv.pos = origin + wxPoint(d.rect.left, d.rect.top);
  wxWindow* parent = cv.parent;
  const wxPoint pos = cv.pos;
  const wxSize size(d.rect.width, d.rect.height);

  switch (c.GetKind()) {
    case Kind::ShapeBox:
      cv.widget = new wxui::ShapeView(parent, pos, size);
      break;
    case Kind::GroupBox:
      cv.widget = new wxStaticBox(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      break;
    case Kind::Label:
      cv.widget = new wxui::LabelView(parent, ToWx(c.Text()), pos, size);
      break;
    case Kind::Button: {
      auto* button = new wxButton(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      // While the model is being mirrored (muted > 0), the event is an echo and must not reach the
      // model again. The counter keeps the window in the graveyard from being deleted while this
      // handler runs.
      button->Bind(wxEVT_BUTTON, [this, &c](wxCommandEvent&) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        c.UserClick();
      });
      cv.widget = button;
      break;
    }
    case Kind::CheckBox: {
      auto* box = new wxCheckBox(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      box->SetValue(static_cast<CheckBox&>(c).Checked());
      box->Bind(wxEVT_CHECKBOX, [this, &c](wxCommandEvent&) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        c.UserClick();
        Resync(c);  // a refused click leaves the widget as the model is
      });
      cv.widget = box;
      break;
    }
    case Kind::ComboBox: {
      auto& combo = static_cast<ComboBox&>(c);
      wxArrayString items;
      for (const auto& item : combo.Items()) items.Add(ToWx(item));
      // The form's height is the dropped-down list's; the box keeps its own.
      auto* choice = new wxChoice(parent, wxID_ANY, pos, wxSize(size.x, -1), items);
      // The name is set only when the GTK symbol was found; it lets the style sheet's combo
      // colours reach this box.
      if (Gtk().setName) Gtk().setName(choice->GetHandle(), kComboName);
      // The model's -1, meaning no item chosen, maps to the toolkit's wxNOT_FOUND.
      choice->SetSelection(combo.CurrentIndex() < 0 ? wxNOT_FOUND : combo.CurrentIndex());
      choice->Bind(wxEVT_CHOICE, [this, &combo](wxCommandEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        combo.UserPick(e.GetSelection());
        Resync(combo);
      });
      cv.widget = choice;
      break;
    }
    case Kind::EditBox: {
      auto* edit = new wxTextCtrl(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      edit->Bind(wxEVT_TEXT, [this, &c](wxCommandEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        // UserType answers false when the model refuses the typed text. The put-back runs later,
        // and only if the backend still exists: the weak pointer's lock fails once the Impl is
        // gone.
        if (!c.UserType(FromWx(e.GetString()))) {
          // Not while typing is being reported: put the model's text back afterwards.
          wxTheApp->CallAfter([alive = std::weak_ptr<Impl*>(self), &c] {
            if (auto impl = alive.lock()) (*impl)->Resync(c);
          });
        }
      });
      cv.widget = edit;
      break;
    }
    case Kind::PictureBox: {
      auto* picture = new wxui::PictureView(parent, d.image, pos, size);
      picture->Bind(wxEVT_LEFT_DOWN, [this, &c](wxMouseEvent& e) {
        // Skip lets the toolkit go on with its own handling of the press. Unlike the other
        // handlers, this one has no muted check.
        e.Skip();
        Counter depth(inWidgetHandler);
        c.UserMouseDown();
      });
      cv.widget = picture;
      break;
    }
    case Kind::Grid:
      cv.widget = CreateGrid(cv, static_cast<Grid&>(c), parent, pos, size);
      // A new grid or list gets its contents in the next batch, within kFlushDelayMs (40 ms) or at
      // an earlier FlushWindow, not here.
      MarkDirty(&c, false);
      break;
    case Kind::ListView:
      cv.widget = CreateList(static_cast<ui::ListView&>(c), parent, pos, size);
      MarkDirty(&c, false);
      break;
    case Kind::HtmlView:
      cv.widget = CreateHtmlView(c, parent, pos, size);
      break;
    case Kind::MediaPlayer:
      cv.widget = CreateMediaBar(c, parent, pos, size);
      break;
    case Kind::Timer:
    case Kind::BalloonTip:
      break;
  }
}

// Every control of the window is walked, as a container's state reaches all of its contents. The
// mute keeps the Show and Enable calls from coming back as user events.
void WxBackend::Impl::ApplyStates(const Window& w) {
  Counter mute(muted);
  for (const auto& c : w.Controls()) {
    wxWindow* widget = Widget(c.get());
    if (!widget) continue;
    widget->Show(ShownInModel(*c));
    widget->Enable(EnabledInModel(*c));
  }
}

void WxBackend::Impl::ApplyText(Control& c, wxWindow* widget) {
  const wxString text = ToWx(c.Text());
  switch (c.GetKind()) {
    case Kind::Label:
      static_cast<wxui::LabelView*>(widget)->SetText(text);
      break;
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::GroupBox:
      widget->SetLabel(text);
      break;
    case Kind::EditBox: {
      auto* edit = static_cast<wxTextCtrl*>(widget);
      // The text the user just typed comes back unchanged: keep the caret.
      if (edit->GetValue() != text) edit->ChangeValue(text);
      break;
    }
    case Kind::HtmlView:
      static_cast<wxui::HtmlView*>(widget)->Open(c.Text());
      break;
    case Kind::MediaPlayer:
      static_cast<wxui::MediaBar*>(widget)->SetStatus(text);
      break;
    default:
      break;
  }
}

// Only check boxes, combo boxes and edit boxes hold state that a user can change. Resync pushes
// the model's value back into them, muted, after a refused or altered user action.
void WxBackend::Impl::Resync(Control& c) {
  wxWindow* widget = Widget(&c);
  if (!widget) return;
  Counter mute(muted);
  switch (c.GetKind()) {
    case Kind::CheckBox:
      static_cast<wxCheckBox*>(widget)->SetValue(static_cast<CheckBox&>(c).Checked());
      break;
    case Kind::ComboBox: {
      const int index = static_cast<ComboBox&>(c).CurrentIndex();
      static_cast<wxChoice*>(widget)->SetSelection(index < 0 ? wxNOT_FOUND : index);
      break;
    }
    case Kind::EditBox:
      ApplyText(c, widget);
      break;
    default:
      break;
  }
}

// An invalid palette colour (no skin) gives the widget back the toolkit's own colour through
// Paint.
void WxBackend::Impl::ApplyTheme(ControlView& cv, const Palette& p) {
  wxWindow* widget = cv.widget;
  switch (cv.model->GetKind()) {
    case Kind::ShapeBox:
      Paint(widget, Face(p), wxNullColour);
      break;
    case Kind::Label:  // draws on its parent's colour, which is the window's
    case Kind::GroupBox:
    case Kind::CheckBox:
      Paint(widget, p.window, p.text);
      break;
    case Kind::Button:
      Paint(widget, p.button, p.buttonText);
      break;
    case Kind::ComboBox:
    case Kind::EditBox:
      Paint(widget, p.edit, p.editText);
      break;
    case Kind::Grid:
      ThemeGrid(cv, p);
      break;
    case Kind::ListView:
      ThemeList(cv, p);
      break;
    case Kind::MediaPlayer:
      static_cast<wxui::MediaBar*>(widget)->SetColours(p.window, p.text, p.button, p.buttonText);
      break;
    case Kind::PictureBox:  // draws on its parent's colour
      widget->Refresh();
      break;
    case Kind::HtmlView:  // the page's own colours
    case Kind::Timer:
    case Kind::BalloonTip:
      break;
  }
}

// Stopping the timer lets a direct FlushNow cancel the pending batch. The map is swapped out
// first, so changes marked while grids and lists are being filled go into a fresh batch and rearm
// the timer instead of altering the map being walked.
void WxBackend::Impl::Flush() {
  flush.Stop();
  std::map<Control*, Pending> work;
  work.swap(dirty);
  for (auto& [c, pending] : work) {
    auto it = controls.find(c);
    if (it == controls.end() || !it->second.widget) continue;
    if (c->GetKind() == Kind::Grid) FlushGrid(it->second, pending);
    if (c->GetKind() == Kind::ListView) FlushList(it->second, pending);
  }
}

// Only this window's controls are flushed, and their entries are removed. Other windows' changes
// wait for the timer, which keeps running.
void WxBackend::Impl::FlushWindow(const Window& w) {
  for (const auto& c : w.Controls()) {
    auto d = dirty.find(c.get());
    if (d == dirty.end()) continue;
    Pending pending = d->second;
    dirty.erase(d);
    auto it = controls.find(c.get());
    if (it == controls.end() || !it->second.widget) continue;
    if (c->GetKind() == Kind::Grid) FlushGrid(it->second, pending);
    if (c->GetKind() == Kind::ListView) FlushList(it->second, pending);
  }
}


wxWindow* WxBackend::WidgetOf(const Control& control) const { return impl_->Widget(&control); }

void WxBackend::FlushNow() { impl_->Flush(); }

void WxBackend::DoControlChanged(Control& control, Change change) {
  wxWindow* widget = impl_->Widget(&control);
  if (!widget) return;
  Counter mute(impl_->muted);
  switch (change.prop) {
    case Prop::Text:
      impl_->ApplyText(control, widget);
      break;
    case Prop::Visible:
    case Prop::Disabled:
      // Containers take their contents along.
      impl_->ApplyStates(control.Owner());
      break;
    case Prop::Checked:
    case Prop::CurrentIndex:
      impl_->Resync(control);
      break;
    case Prop::Items:
      // Clear drops the selection, so the model's index is put back after the list is refilled.
      // Widgets that are not wxChoice are left alone.
      if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
        choice->Clear();
        for (const auto& item : static_cast<ComboBox&>(control).Items()) choice->Append(ToWx(item));
        impl_->Resync(control);
      }
      break;
    case Prop::Reset:
    case Prop::RowAdded:
    case Prop::Cell:
    case Prop::Columns:
      // Changes to one grid or list before the flush merge into a single entry. The "current" flag
      // is ORed in, so one Current change anywhere in the batch still scrolls the current row into
      // view.
      impl_->MarkDirty(&control, false);
      break;
    case Prop::Current:
      impl_->MarkDirty(&control, true);
      break;
    default:
      break;
  }
}

}  // namespace ui
