/*
 * Describes the main window once, as data built on the first call and kept for the run: each
 * control is placed in its container and bound by name to a handler routine. HandlerNames gathers
 * every handler bound by both windows, form-level events first, then each control's.
 */
#include "assets/assets.h"
#include "forms/forms.h"
#include "platform/ui/form_builder.h"

namespace forms {

using ui::Add;
using ui::AddButton;
using ui::Event;
using ui::Kind;

const ui::FormDesc& MainForm() {
  // A function-local static built by an immediately run lambda: C++ builds it once, on the first
  // call, even with several threads, and it is then shared by reference.
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "启动窗口";
    f.rect = {50, 50, 576, 480};
    f.caption = "Korvane听书 - 有声小说在线收听软件                    本软件由 Korvane听书网 提供";
    f.icon = std::string(assets::Find("program.ico"));
    f.events = {{Event::Created, "MainWindow_Created"}, {Event::CloseQuery, "MainWindow_CloseQuery"}};

    Add(f, "外形框1", Kind::ShapeBox, "", {10, 11, 558, 40});
    Add(f, "外形框2", Kind::ShapeBox, "", {6, 7, 558, 41});
    Add(f, "标签1", Kind::Label, "外形框2", {10, 8, 64, 24}, "听物分类：");
    {
      auto& c = Add(f, "组合框1", Kind::ComboBox, "外形框2", {77, 10, 149, 200});
      // The order of these items gives the index that is restored from the record and set after a
      // search.
      c.items = {"玄幻小说", "文学故事", "热门歌曲", "英语读物", "经典文学", "二人转",
                 "百家讲坛", "武侠小说", "历史评书", "恐怖悬幻", "历史军事", "都市言情",
                 "纪实文学", "侦探小说", "人物纪实", "儿童读物", "相声小品", "人文社科"};
      c.current = 0;  // a drop-down list shows its first category from the start
      c.events = {{Event::SelectionChanged, "CategoryCombo_Changed"}};
    }
    AddButton(f, "按钮1", "外形框2", {230, 10, 112, 21}, "载入小说列表", "LoadCategory");
    Add(f, "选择框1", Kind::CheckBox, "外形框2", {346, 8, 208, 25}, "继续上次播放").events = {
        {Event::Clicked, "ResumeCheckbox_Clicked"}};
    Add(f, "高级表格1", Kind::Grid, "", {4, 53, 560, 198}).events = {{Event::DoubleClick, "OpenSelectedBook"}};
    // Hidden from the start; the resume timer keeps waiting while it is visible.
    Add(f, "标签2", Kind::Label, "", {152, 152, 248, 32}, "正在读取服务器信息请稍等■□□□□").visible = false;
    Add(f, "时钟1", Kind::Timer, "", {}).events = {{Event::Tick, "AnimateStatusText"}};
    // Given no interval here; RestoreLastBook starts it at 50, and its tick sets it back to 0.
    Add(f, "时钟2", Kind::Timer, "", {}).events = {{Event::Tick, "ResumeTimer_Tick"}};
    Add(f, "外形框3", Kind::ShapeBox, "", {5, 256, 560, 40});
    Add(f, "标签3", Kind::Label, "外形框3", {10, 8, 129, 24}, "共  页   当前第  页");
    AddButton(f, "按钮_首页", "外形框3", {147, 8, 72, 24}, "首页", "FirstListPage");
    AddButton(f, "按钮_上一页", "外形框3", {218, 8, 64, 24}, "上一页", "PreviousListPage");
    AddButton(f, "按钮_下一页", "外形框3", {281, 8, 66, 24}, "下一页", "NextListPage");
    AddButton(f, "按钮_尾页", "外形框3", {346, 8, 64, 24}, "尾页", "LastListPage");
    AddButton(f, "按钮_转到", "外形框3", {409, 8, 48, 24}, "转到", "GoToListPage");
    // The page box that the go-to button reads and the first and previous page buttons write.
    Add(f, "编辑框1", Kind::EditBox, "外形框3", {457, 8, 48, 24});
    Add(f, "标签4", Kind::Label, "外形框3", {514, 8, 24, 24}, "页");
    Add(f, "分组框1", Kind::GroupBox, "", {5, 300, 560, 44});
    Add(f, "编辑框2", Kind::EditBox, "分组框1", {4, 12, 456, 24}, "蜀山");
    AddButton(f, "按钮2", "分组框1", {472, 12, 80, 24}, "搜书", "SearchBooks");
    {
      auto& c = Add(f, "图片框1", Kind::PictureBox, "", {5, 345, 560, 104});
      c.image = std::string(assets::Find("banner.jpg"));
      c.events = {{Event::MouseDown, "Banner_MouseDown"}};
    }
    return f;
  }();
  return form;
}

std::vector<std::string> HandlerNames() {
  std::vector<std::string> names;
  for (const ui::FormDesc* f : {&MainForm(), &PlayerForm()}) {
    // Nothing is removed, so a handler bound to two events appears twice.
    for (const auto& b : f->events) names.push_back(b.handler);
    for (const auto& c : f->controls)
      for (const auto& b : c.events) names.push_back(b.handler);
  }
  return names;
}

}  // namespace forms
