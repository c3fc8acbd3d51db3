/*
 * Turns a message template and a file path into one warning.
 */
#include "document/file_work_messages.h"

#include "catalogue/job_delegate.h"

#include <QString>

void filework::tell(JobDelegate& delegate, const char* text, const std::string& path) {
  // Both strings must be UTF-8; without a %1 in text, the path is left out.
  delegate.Tell(QString::fromUtf8(text).arg(QString::fromStdString(path)).toStdString(), platform::Icon::Warning,
                platform::kDefaultCaption);
}
