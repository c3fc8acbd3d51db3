#pragma once
// The sibling applications the program hands images to, found through their
// INI files in the config folder.
//
//   FindCardApplication   the card application (Cardello)
//   FindOcrApplication    the OCR application (Lumora)

#include <string>

// The card application: 0 not installed, 1, or 2 for version 2.0 and later;
// its folder (with a trailing separator) goes to *folder, and our launcher
// and animation are copied there when it lacks them.
int FindCardApplication(std::string* folder = nullptr);
// The OCR application: 0 not installed, else its level (4 to 7 by version,
// 1 below 4.0); its installation path goes to *path.
int FindOcrApplication(std::string* path = nullptr);
