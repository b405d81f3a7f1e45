// Form descriptions: a window and its controls as plain data. The run time
// creates the model of a window from its description and dispatches each
// control's events to the handler routine named here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class Kind {
  ShapeBox,
  GroupBox,
  Label,
  Button,
  CheckBox,
  ComboBox,
  EditBox,
  PictureBox,
  Grid,
  ListView,
  Timer,
  BalloonTip,
  HtmlView,
  MediaPlayer,
};

const char* KindName(Kind kind);

enum class Event {
  // window events
  Created,
  CloseQuery,
  Destroying,
  SizeChanged,
  TrayEvent,
  // control events
  Clicked,
  SelectionChanged,
  DoubleClick,
  Tick,
  MouseDown,
  PlayStateChanged,
  BalloonEvent,
  HtmlEvent,
};

const char* EventName(Event event);

// The argument of a tray event: which mouse action happened on the icon.
enum TrayAction : int {
  kTrayLeftDown = 1,
  kTrayLeftUp = 2,
  kTrayLeftDoubleClick = 3,
  kTrayRightDown = 4,
  kTrayRightUp = 5,
  kTrayRightDoubleClick = 6,
};

// Commands of a media player's own transport bar (Control::UserCommand): the
// toolkit's bar sends them, platform/media carries them out.
enum MediaCommand : int {
  kMediaPlayPause = 1,  // starts when stopped, pauses when playing, resumes when paused
  kMediaStop = 2,
  kMediaVolume = 3,     // value: 0..100
};

struct Binding {
  Event event;
  std::string handler;  // name in the handler table
};

struct ColumnDesc {
  std::string title;
  int width = 0;
};

struct ControlDesc {
  std::string name;
  Kind kind = Kind::Label;
  std::string container;  // empty: the window's client area
  Rect rect;
  std::string text;       // caption, edit text or HTML view address
  bool visible = true;
  bool disabled = false;
  bool checked = false;
  std::vector<std::string> items;     // combo box items
  int current = -1;                   // combo box: the item shown at first
  std::vector<ColumnDesc> columns;    // list view columns
  int interval = 0;                   // timers: 0 is stopped
  std::string image;                  // picture box: encoded picture bytes
  std::vector<Binding> events;
};

struct FormDesc {
  std::string name;  // unique among forms
  Rect rect;
  std::string caption;
  std::string icon;  // icon file bytes
  std::vector<Binding> events;
  std::vector<ControlDesc> controls;

  // The control of that name; a missing name aborts loudly.
  const ControlDesc& Control(const std::string& controlName) const;
};

}  // namespace ui
