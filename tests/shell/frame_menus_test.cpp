#include "shell/frame_menus.h"

#include "dialogs/command_ids.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The menus over a maker that makes a fresh action per call and counts the
// calls of each command.
class FrameMenusTest : public ::testing::Test {
 protected:
  FrameMenus build() {
    return BuildFrameMenus(bar, [this](int id, const QString& text) {
      ++made[id];
      auto* action = new QAction(text, &bar);
      action->setData(id);
      return action;
    });
  }
  QMenuBar bar;
  std::map<int, int> made;
};

// The letter after "&" in a menu text, upper-cased; none: a null char.
QChar mnemonicOf(const QString& text) {
  const qsizetype at = text.indexOf(QLatin1Char('&'));
  return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
}

// Each item is one command's action, asked of the maker once; separators
// only stand between items, never first, last or two in a row; no two items
// of one menu share an access key (the key would only move between them).
TEST_F(FrameMenusTest, EveryItemIsOneCommandAndSeparatorsOnlyDivide) {
  const FrameMenus menus = build();
  for (QMenu* menu : {menus.file, menus.edit, menus.view, menus.arrange, menus.tools, menus.help}) {
    ASSERT_NE(menu, nullptr);
    SCOPED_TRACE(menu->title().toStdString());
    const QList<QAction*> items = menu->actions();
    ASSERT_FALSE(items.isEmpty());
    std::map<QChar, QString> keys;
    for (const QAction* item : items) {
      const QChar key = mnemonicOf(item->text());
      if (key.isNull()) continue;
      const auto [at, fresh] = keys.emplace(key, item->text());
      EXPECT_TRUE(fresh) << item->text().toStdString() << " and " << at->second.toStdString();
    }
    EXPECT_FALSE(items.front()->isSeparator());
    EXPECT_FALSE(items.back()->isSeparator());
    for (qsizetype i = 0; i < items.size(); ++i) {
      const QAction* item = items[i];
      if (item->isSeparator()) {
        EXPECT_FALSE(items[i - 1]->isSeparator()) << "two separators before item " << i;
        continue;
      }
      if (item->menu()) continue;
      EXPECT_EQ(made[item->data().toInt()], 1) << item->text().toStdString();
    }
  }
  std::size_t items = 0;
  for (const auto& [id, count] : made) items += static_cast<std::size_t>(count);
  EXPECT_EQ(items, made.size()) << "a command asked for twice";
}

TEST_F(FrameMenusTest, MenusStandInOrderWithTheArrangementAtPositionEightOfView) {
  const FrameMenus menus = build();
  const QList<QAction*> entries = bar.actions();
  ASSERT_EQ(entries.size(), 5);
  const QMenu* expected[] = {menus.file, menus.edit, menus.view, menus.tools, menus.help};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[i]->menu(), expected[i]) << i;
  EXPECT_EQ(menus.view->actions().at(8)->menu(), menus.arrange);
  EXPECT_EQ(menus.view->title(), "表示(&V)");
  EXPECT_EQ(menus.arrange->title(), "サムネイルの整列(&I)");
  EXPECT_EQ(menus.arrange->objectName(), "arrangeMenu");
  EXPECT_EQ(menus.tools->objectName(), "toolsMenu");
  // The Tools menu ends with the settings: registered applications follow it.
  EXPECT_EQ(menus.tools->actions().back()->data().toInt(), cmd::kSettings);
}

}  // namespace
