#pragma once
// What a file work that runs over several files (duplicates, rotations)
// shows while it runs: two lines of text, the file and what is being done,
// and a cancel request read between files. The browser implements it with
// its copy progress dialog; tests record.

#include <string>

class FileWorkProgress {
 public:
  virtual ~FileWorkProgress() = default;
  virtual void SetTexts(const std::string& file, const std::string& text) = 0;
  // True when the user asked to stop since the last call.
  virtual bool PumpAndCheckCancel() = 0;
};
