#pragma once
// The sibling applications the program hands images to, found through their
// INI files in the config folder.
//
//   FindCardApplication   the card application (Cardello)
//   FindOcrApplication    the OCR application (Lumora)
//   SiblingWindowExists   whether a sibling's main window stands

#include <string>

// The card application: 0 not installed, 1, or 2 for version 2.0 and later;
// its folder (with a trailing separator) goes to *folder, and our launcher
// and animation are copied there when it lacks them.
int FindCardApplication(std::string* folder = nullptr);
// The OCR application: 0 not installed, else its level (4 to 7 by version,
// 1 below 4.0); its installation path goes to *path.
int FindOcrApplication(std::string* path = nullptr);

// The window class of the OCR application's main window.
inline constexpr const char* kOcrApplicationWindowClass = "LumoraClass";

// A sibling marks its main window the way this program marks its own: by a
// local server socket in the user's runtime folder ($XDG_RUNTIME_DIR, else
// the temporary folder) named after the window class and the user,
// "<class>-<user>", listening while the window stands. The path of that
// socket, and whether something listens there now; a socket file that
// nobody listens on is a sibling that has gone.
std::string SiblingWindowMark(const std::string& windowClass);
bool SiblingWindowExists(const std::string& windowClass);
