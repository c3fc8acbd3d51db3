/*
 * Keeps the bar's buttons and the Tools menu's entries in step with one list of applications.
 * SetApplications replaces the list and makes both anew, and the position in that list is what
 * buttons, menu entries, hints and launch requests all carry. The menu has to be set before the
 * build, since a menu set later gets its entries only at the next one.
 */
#include "shell/app_bar_controller.h"

#include "platform/program_folder.h"
#include "shell/app_bar_dlg.h"
#include "dialogs/command_ids.h"

#include <QEvent>
#include <QMenu>
#include <QToolBar>

AppBarController::AppBarController(QWidget& window)
    : window_(window), registrationRunner_([](AppRegistrationDlg& dialog) { return dialog.exec(); }) {
  bar_ = new QToolBar(QStringLiteral("アプリケーションバー"), &window_);
  bar_->setObjectName(IdObjectName("bar", bar::kApplicationBar));
  bar_->setIconSize(QSize(32, 32));
  // A button's hint goes when the pointer leaves the bar.
  bar_->installEventFilter(this);
}

AppBarController::~AppBarController() = default;

void AppBarController::SetToolsMenu(QMenu* menu) { toolsMenu_ = menu; }

// Watches the bar without consuming the event: the base result is returned, so the bar still
// handles its own Leave.
bool AppBarController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Leave) ShowHint(-1);
  return QObject::eventFilter(watched, event);
}

void AppBarController::SetApplications(std::vector<AppRegistration> applications) {
  if (applications.size() > kMaxRegisteredApplications) applications.resize(kMaxRegisteredApplications);
  applications_ = std::move(applications);
  // One button per application, with the command of its index.
  bar_->clear();
  // Deleting an action also takes it out of its menu. The pointers are guarded, so an action
  // already gone with its menu is null here and the delete does nothing.
  for (const QPointer<QAction>& entry : menuEntries_) delete entry.data();
  menuEntries_.clear();
  // The separator is listed with the entries, so the next build removes it too; an empty list adds
  // none.
  if (toolsMenu_ && !applications_.empty()) menuEntries_.emplace_back(toolsMenu_->addSeparator());
  for (std::size_t i = 0; i < applications_.size(); ++i) {
    const int index = static_cast<int>(i);
    const AppRegistration& entry = applications_[i];
    QAction* button = bar_->addAction(IconOfRegistration(entry), entry.menuText);
    button->setObjectName(IdObjectName("cmd", cmd::kFirstApplicationButton + index));
    button->setData(cmd::kFirstApplicationButton + index);
    button->setToolTip(entry.menuText);
    // The index is captured by value. The third application has index 2, and its button and its
    // menu entry both emit launchRequested(2), though their command numbers come from different
    // ranges.
    connect(button, &QAction::triggered, this, [this, index] { emit launchRequested(index); });
    connect(button, &QAction::hovered, this, [this, index] { ShowHint(index); });
    if (!toolsMenu_) continue;
    QAction* menuEntry = toolsMenu_->addAction(entry.menuText);
    menuEntry->setObjectName(IdObjectName("cmd", cmd::kFirstApplicationMenuEntry + index));
    menuEntry->setData(cmd::kFirstApplicationMenuEntry + index);
    connect(menuEntry, &QAction::triggered, this, [this, index] { emit launchRequested(index); });
    menuEntries_.emplace_back(menuEntry);
  }
}

void AppBarController::Build() { SetApplications(ReadRegistrations(platform::programIniPath())); }

void AppBarController::EditRegistrations() {
  AppRegistrationDlg dialog(platform::programIniPath(),
                            QString::fromStdString(platform::programFolder()) + QStringLiteral("/AppReg.dat"), &window_);
  // The dialog writes the ini file itself when accepted, so Build reads the file again instead of
  // taking a list from the dialog.
  registrationRunner_(dialog);
  Build();
}

void AppBarController::ShowHint(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge value.
  const bool known = index >= 0 && static_cast<std::size_t>(index) < applications_.size();
  emit hintChanged(known ? applications_[static_cast<std::size_t>(index)].menuText : QString());
}
