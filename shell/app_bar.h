#pragma once
// The application bar's picture of a registered application.
//
//   IconOfRegistration   the bar's icon of an entry

#include "document/app_registration.h"

#include <QIcon>

// The bar's icon: the desktop entry's icon of the program, else the file's
// icon; the generic icon for a program that cannot be found.
QIcon IconOfRegistration(const AppRegistration& entry);
