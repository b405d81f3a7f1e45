#include "forms/forms.h"
#include "platform/files/settings.h"

namespace forms {

using ui::Event;
using ui::Kind;

const ui::FormDesc& PlayerForm() {
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "播放窗口";
    f.rect = {50, 50, 377, 351};
    f.events = {{Event::Created, "PlayerWindow_Created"},
                {Event::CloseQuery, "PlayerWindow_CloseQuery"},
                {Event::Destroying, "PlayerWindow_Destroying"},
                {Event::SizeChanged, "PlayerWindow_SizeChanged"},
                {Event::TrayEvent, "PlayerWindow_TrayEvent"}};

    auto add = [&f](const char* name, Kind kind, const char* container, ui::Rect rect) -> ui::ControlDesc& {
      ui::ControlDesc c;
      c.name = name;
      c.kind = kind;
      c.container = container;
      c.rect = rect;
      f.controls.push_back(c);
      return f.controls.back();
    };

    add("外形框1", Kind::ShapeBox, "", {8, 0, 232, 258});
    {
      auto& c = add("超级列表框1", Kind::ListView, "", {16, 8, 112, 216});
      c.columns = {{"章节文件名", 100}, {"", 0}};
      c.events = {{Event::DoubleClick, "PlaySelectedChapter"}};
    }
    struct Pager {
      const char* name;
      ui::Rect rect;
      const char* caption;
      const char* handler;
    };
    for (const Pager& p : {Pager{"按钮__首页", {134, 8, 90, 24}, "首页", "FirstChapterPage"},
                           Pager{"按钮__上一页", {134, 40, 90, 24}, "上一页", "PreviousChapterPage"},
                           Pager{"按钮__下一页", {134, 72, 90, 24}, "下一页", "NextChapterPage"},
                           Pager{"按钮__尾页", {134, 104, 90, 24}, "尾页", "LastChapterPage"}}) {
      auto& c = add(p.name, Kind::Button, "外形框1", p.rect);
      c.text = p.caption;
      c.events = {{Event::Clicked, p.handler}};
    }
    {
      auto& c = add("选择框1", Kind::CheckBox, "外形框1", {136, 144, 88, 24});
      c.text = "连续播放";
      c.checked = true;
    }
    {
      auto& c = add("自动翻页选择框", Kind::CheckBox, "外形框1", {136, 168, 88, 16});
      c.text = "自动翻页";
      c.checked = true;
    }
    add("编辑框1", Kind::EditBox, "外形框1", {136, 192, 32, 22});
    {
      auto& c = add("按钮__跳转", Kind::Button, "外形框1", {175, 192, 48, 24});
      c.text = "跳转";
      c.events = {{Event::Clicked, "GoToChapterPage"}};
    }
    add("标签2", Kind::Label, "外形框1", {6, 232, 226, 16});
    add("时钟2", Kind::Timer, "外形框1", {}).events = {{Event::Tick, "AnimateTrayIcon"}};
    {
      auto& c = add("标签1", Kind::Label, "", {8, 264, 232, 16});
      c.text = "正在读取服务器信息请稍等■□□□□";
      c.visible = false;
    }
    add("时钟1", Kind::Timer, "", {}).events = {{Event::Tick, "AnimatePlayerStatus"}};
    add("播放器1", Kind::MediaPlayer, "", {-2, 260, 250, 65}).events = {
        {Event::PlayStateChanged, "Player_PlayStateChanged"}};
    add("汽球提示框1", Kind::BalloonTip, "", {}).events = {{Event::BalloonEvent, "BalloonTip_Event"}};
    add("分组框1", Kind::GroupBox, "", {241, -7, 16, 333});
    {
      auto& c = add("超文本浏览框_登陆页面", Kind::HtmlView, "", {241, -19, 159, 366});
      c.text = settings::HomePage();
      c.events = {{Event::HtmlEvent, "LoginPage_Event"}};
    }
    return f;
  }();
  return form;
}

}  // namespace forms
