#pragma once
// An import's progress display that keeps what the import told and asked
// the user (RecordingJobDelegate) and each move of its bar, with the line
// the display showed at that moment.

#include "document/document_progress.h"
#include "tests/support/recording_job_delegate.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingImportProgress : public RecordingJobDelegate, public ImportProgress {
 public:
  struct BarMove {
    std::string line;  // "<name> <current>/<total>", or "<name><stage text>"
    int position = 0;
    bool operator==(const BarMove&) const = default;
  };

  void ShowFile(const std::string& name, int current, int total) override {
    line_ = name + " " + std::to_string(current) + "/" + std::to_string(total);
  }
  void ShowFileStage(const std::string& name, const std::string& suffix) override { line_ = name + suffix; }
  int StepTo(int position) override {
    moves.push_back({line_, position});
    return std::exchange(position_, position);
  }

  std::vector<BarMove> moves;

 private:
  std::string line_;
  int position_ = 0;
};

}  // namespace testsupport
