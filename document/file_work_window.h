#pragma once
// What the document's file work (format conversion, export) needs of the
// window it runs for, apart from questions, which go through the
// message-box service. The browser implements it over the main window;
// tests count the calls.

class FileWorkWindow {
 public:
  virtual ~FileWorkWindow() = default;
  // Before a message about a file the user did not just choose (one found
  // damaged): the main window comes to the front, so the message is not
  // left behind another program's windows.
  virtual void BringForward() = 0;
};
