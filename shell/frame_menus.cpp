/*
 * Builds the frame's whole menu bar from tables of command ids and Japanese labels. The caller's
 * makeAction turns each row into an action, so this code decides only order, grouping and wording,
 * not what a command does. Entries are appended in the order of the calls, which fixes their
 * positions, and the finished menus are returned for the caller to use.
 */
#include "shell/frame_menus.h"

#include "dialogs/command_ids.h"

#include <QMenu>
#include <QMenuBar>

#include <initializer_list>

namespace {

// One row of a menu table. A separator's text is null and is not read.
struct Entry {
  int id;  // 0: separator
  const char* text;
};

// Appends to what the menu already holds, so one menu can be filled in several calls, as the view
// menu is. addAction does not take ownership of the action; that stays as makeAction arranged it.
void fill(QMenu* menu, const CommandActionMaker& makeAction, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    if (e.id == 0) {
      menu->addSeparator();
      continue;
    }
    menu->addAction(makeAction(e.id, QString::fromUtf8(e.text)));
  }
}

}  // namespace

FrameMenus BuildFrameMenus(QMenuBar& bar, const CommandActionMaker& makeAction) {
  QMenu* file = bar.addMenu(QStringLiteral("ファイル(&F)"));
  // The letter after & is the access key. Each is used once within a menu, though other menus may
  // reuse it; check the menu's other rows before adding one.
  fill(file, makeAction, {{cmd::kFileOpen, "開く(&O)"},
              {cmd::kFileNewFolder, "フォルダの新規作成(&N)"},
              {0, nullptr},
              {cmd::kImport, "インポート(&I)..."},
              {cmd::kExport, "エクスポート(&E)..."},
              {0, nullptr},
              {cmd::kScan, "スキャン(&S)..."},
              {cmd::kSelectScanner, "スキャナの選択(&T)..."},
              {0, nullptr},
              {cmd::kPrint, "印刷(&P)..."},
              {cmd::kSendMail, "メール送信(&M)..."},
              {0, nullptr},
              {cmd::kRename, "タイトルの変更(&R)..."},
              {cmd::kProperties, "プロパティ(&K)..."},
              {0, nullptr},
              {cmd::kAppExit, "アプリケーションの終了(&X)"}});
  QMenu* edit = bar.addMenu(QStringLiteral("編集(&E)"));
  // Text after a tab is shown in the shortcut column; it binds no key by itself.
  fill(edit, makeAction, {{cmd::kCopy, "コピー(&C)"},
              {cmd::kPaste, "貼り付け(&P)"},
              {cmd::kDuplicate, "複製(&Y)"},
              {cmd::kDelete, "削除(&D)\tDel"},
              {0, nullptr},
              {cmd::kSelectAll, "全てを選択(&A)"},
              {0, nullptr},
              {cmd::kStack, "スタック(&S)"},
              {cmd::kUnstackOne, "１頁解除(&U)"},
              {cmd::kUnstackAll, "全頁解除(&V)"},
              {cmd::kReorderPages, "頁並べ替え(&O)..."},
              {0, nullptr},
              // The half turn takes H: C is コピー's in this menu.
              {cmd::kRotateRight, "右９０度(&R)"},
              {cmd::kRotate180, "１８０度(&H)"},
              {cmd::kRotateLeft, "左９０度(&L)"}});
  QMenu* view = bar.addMenu(QStringLiteral("表示(&V)"));
  // These rows take positions 0 to 7, the separators at 4 and 7 included, which puts the submenu
  // added next at 8. Adding or removing a row here moves it.
  fill(view, makeAction, {{cmd::kViewToolBar, "ツールバー(&T)"},
              {cmd::kViewStatusBar, "ステータスバー(&S)"},
              {cmd::kViewApplicationBar, "アプリケーションバー(&A)"},
              {cmd::kViewDesktopBar, "デスクトップバー(&D)"},
              {0, nullptr},
              {cmd::kViewThumbnail, "サムネイル表示(&G)"},
              {cmd::kViewList, "リスト表示(&L)"},
              {0, nullptr}});
  // Position 8 of this menu: the arrangement submenu that the view greys in list mode.
  QMenu* arrange = view->addMenu(QStringLiteral("サムネイルの整列(&I)"));
  arrange->setObjectName(QStringLiteral("arrangeMenu"));
  fill(arrange, makeAction, {{cmd::kSortTitle, "タイトル順(&N)"},
                 {cmd::kSortIssueDate, "正式発行日順(&P)"},
                 {cmd::kSortModified, "最終更新日順(&U)"},
                 {cmd::kSortAccessed, "最終参照日順(&R)"},
                 {0, nullptr},
                 {cmd::kAutoArrange, "サムネイルの自動整列(&A)"},
                 // E, as U is 最終更新日順's in this menu.
                 {cmd::kArrangeEvenly, "等間隔に整列(&E)"}});
  // Must follow the submenu: filled in with the rows above, these two would push it from position
  // 8 to 10.
  fill(view, makeAction, {{0, nullptr}, {cmd::kViewRefresh, "最新の情報に更新(&R)"}});
  QMenu* tools = bar.addMenu(QStringLiteral("ツール(&T)"));
  tools->setObjectName(QStringLiteral("toolsMenu"));
  fill(tools, makeAction, {{cmd::kSearch, "検索(&F)..."},
               {cmd::kTidyUp, "文書整理(&C)..."},
               {0, nullptr},
               {cmd::kOcr, "OCR(&O)..."},
               {0, nullptr},
               {cmd::kDictionaryMaintenance, "関連語辞書メンテナンス(&M)..."},
               {0, nullptr},
               {cmd::kDesktopAddRemove, "デスクトップの追加／削除(&E)..."},
               {cmd::kMediaExchange, "メディア入れ替え(&X)..."},
               {0, nullptr},
               {cmd::kApplicationSettings, "アプリケーションの設定(&A)..."},
               {0, nullptr},
               {cmd::kSettings, "環境設定(&S)..."}});
  QMenu* help = bar.addMenu(QStringLiteral("ヘルプ(&H)"));
  fill(help, makeAction, {{cmd::kHelp, "ヘルプ(&H)"},
              {0, nullptr},
              {cmd::kHomePage, "Velnor ホームページの表示(&W)..."},
              {cmd::kUpdateCheck, "自動アップデート(&U)..."},
              {0, nullptr},
              {cmd::kAbout, "バージョン情報(&A)..."}});
  // The values are matched to the result's fields by position, so this order must stay in step
  // with FrameMenus; arrange comes after view although it is a submenu and not on the bar.
  return {file, edit, view, arrange, tools, help};
}
