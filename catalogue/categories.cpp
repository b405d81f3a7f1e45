/*
 * Maps the drop-down list's category names to the site's one-letter codes and loads the first list
 * page of the chosen category.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "catalogue/site_access.h"
#include "platform/text/text.h"

const std::vector<Category>& CategoryTable() {
  static const std::vector<Category> table = {
      {"玄幻小说", "w"}, {"文学故事", "d"}, {"热门歌曲", "m"}, {"英语读物", "n"}, {"经典文学", "l"},
      {"二人转", "j"},   {"百家讲坛", "x"}, {"武侠小说", "p"}, {"历史评书", "a"}, {"恐怖悬幻", "b"},
      {"历史军事", "c"}, {"都市言情", "o"}, {"纪实文学", "e"}, {"侦探小说", "f"}, {"人物纪实", "g"},
      {"儿童读物", "h"}, {"相声小品", "i"}, {"人文社科", "k"}};
  return table;
}

void LoadCategory() {
  ui::Window& main = MainWnd();
  // The load button stays disabled for the whole load, which may run pending events, and is
  // enabled again after it.
  ui::Control& loadButton = main["按钮1"];
  loadButton.SetDisabled(true);
  const std::string name = main.Get<ui::ComboBox>("组合框1").CurrentText();
  // A name missing from the table leaves gCategoryLetter as it was.
  for (const Category& c : CategoryTable())
    if (name == c.name) gCategoryLetter = c.letter;
  gListPage = 1;
  gListUrl = ListPageAddress(gListPage, gCategoryLetter);
  main["编辑框1"].SetText("1");
  LoadListPage();
  loadButton.SetDisabled(false);
}

void CategoryCombo_Changed() {
  LoadCategory();
  WriteRecord("类别", text::FromInt(MainWnd().Get<ui::ComboBox>("组合框1").CurrentIndex()));
}

int CategoryIndexOf(const std::string& name) {
  const auto& table = CategoryTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (name == table[i].name) return static_cast<int>(i);
  // An unknown name falls back to index 0, the first category.
  return 0;
}
