#include "document/file_work_messages.h"

#include "platform/user_interaction.h"

#include <QString>

void filework::tell(const char* text, const std::string& path) {
  platform::messageBox(QString::fromUtf8(text).arg(QString::fromStdString(path)).toStdString(),
                       platform::Buttons::Ok, platform::Icon::Warning);
}
