#pragma once
// The object name of a dialog's control: "ctl" and the control's number,
// which the tests and the help lookup find it by.

#include <QString>

namespace platform {

inline QString controlName(int id) { return QStringLiteral("ctl%1").arg(id); }

}  // namespace platform
