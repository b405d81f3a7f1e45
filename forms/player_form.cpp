/*
 * Describes the player window once, as static data: a paged chapter list with a jump box, two play
 * options, status labels and timers, the media player control, a balloon tip and a web view. Each
 * form and control event is bound to a handler routine by name.
 */
#include "forms/forms.h"
#include "platform/ui/form_builder.h"
#include "platform/files/settings.h"

namespace forms {

using ui::Add;
using ui::AddButton;
using ui::Event;
using ui::Kind;

const ui::FormDesc& PlayerForm() {
  // The home page setting is read when the form is first built, so a later change of the setting
  // does not reach this form.
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "播放窗口";
    f.rect = {50, 50, 377, 351};
    f.events = {{Event::Created, "PlayerWindow_Created"},
                {Event::CloseQuery, "PlayerWindow_CloseQuery"},
                {Event::Destroying, "PlayerWindow_Destroying"},
                {Event::SizeChanged, "PlayerWindow_SizeChanged"},
                {Event::TrayEvent, "PlayerWindow_TrayEvent"}};

    Add(f, "外形框1", Kind::ShapeBox, "", {8, 0, 232, 258});
    {
      auto& c = Add(f, "超级列表框1", Kind::ListView, "", {16, 8, 112, 216});
      // The second column has no title and zero width, so nothing of it shows.
      c.columns = {{"章节文件名", 100}, {"", 0}};
      c.events = {{Event::DoubleClick, "PlaySelectedChapter"}};
    }
    AddButton(f, "按钮__首页", "外形框1", {134, 8, 90, 24}, "首页", "FirstChapterPage");
    AddButton(f, "按钮__上一页", "外形框1", {134, 40, 90, 24}, "上一页", "PreviousChapterPage");
    AddButton(f, "按钮__下一页", "外形框1", {134, 72, 90, 24}, "下一页", "NextChapterPage");
    AddButton(f, "按钮__尾页", "外形框1", {134, 104, 90, 24}, "尾页", "LastChapterPage");
    // Both play options start checked.
    Add(f, "选择框1", Kind::CheckBox, "外形框1", {136, 144, 88, 24}, "连续播放").checked = true;
    Add(f, "自动翻页选择框", Kind::CheckBox, "外形框1", {136, 168, 88, 16}, "自动翻页").checked = true;
    Add(f, "编辑框1", Kind::EditBox, "外形框1", {136, 192, 32, 22});
    AddButton(f, "按钮__跳转", "外形框1", {175, 192, 48, 24}, "跳转", "GoToChapterPage");
    Add(f, "标签2", Kind::Label, "外形框1", {6, 232, 226, 16});
    Add(f, "时钟2", Kind::Timer, "外形框1", {}).events = {{Event::Tick, "AnimateTrayIcon"}};
    // Hidden until code shows it.
    Add(f, "标签1", Kind::Label, "", {8, 264, 232, 16}, "正在读取服务器信息请稍等■□□□□").visible = false;
    Add(f, "时钟1", Kind::Timer, "", {}).events = {{Event::Tick, "AnimatePlayerStatus"}};
    Add(f, "播放器1", Kind::MediaPlayer, "", {-2, 260, 250, 65}).events = {
        {Event::PlayStateChanged, "Player_PlayStateChanged"}};
    Add(f, "汽球提示框1", Kind::BalloonTip, "", {}).events = {{Event::BalloonEvent, "BalloonTip_Event"}};
    Add(f, "分组框1", Kind::GroupBox, "", {241, -7, 16, 333});
    // A top of -19 starts the web view above the window's top edge.
    Add(f, "超文本浏览框_登陆页面", Kind::HtmlView, "", {241, -19, 159, 366}, settings::HomePage().c_str())
        .events = {{Event::HtmlEvent, "LoginPage_Event"}};
    return f;
  }();
  return form;
}

}  // namespace forms
