#include "app/program_views.h"
#include "shell/fd3_app.h"
#include "dialogs/box_job_delegate.h"
#include "dialogs/qt_user_interaction.h"
#include "platform/imaging/image.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("ブリンデル 3.0\n");
      return 0;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ブリンデル"));
  QApplication::setOrganizationName(QStringLiteral("Velnor"));
  platform::imaging::applyPictureReaderLimit();
  // Every question of the program and of the libraries it loads is a
  // QMessageBox over the active window.
  QtUserInteraction boxes;
  platform::ScopedUserInteraction boxesInstalled(&boxes);
  // Work lent no display of its own asks and reports through those boxes.
  BoxJobDelegate boxDelegate;
  ScopedProgramJobDelegate boxDelegateInstalled(&boxDelegate);
  CFD3App app;
  const QStringList arguments = QApplication::arguments().mid(1);
  // The views join the frame before anything of the start can show a box.
  app.SetViewMaker(&AttachProgramViews);
  if (!app.InitInstance(arguments)) return app.ExitInstance(app.ExitCode());
  return app.ExitInstance(QApplication::exec());
}
