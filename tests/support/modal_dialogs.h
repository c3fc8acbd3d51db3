#pragma once
// Driving a modal dialog from a test: the dialog's exec() blocks, so what the
// user would do is queued first and runs once the dialog is up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `act` on the modal dialog that the next exec() opens.
inline void onNextModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

}  // namespace testsupport
