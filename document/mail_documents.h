#pragma once
// Mail: the documents' files handed to the desktop's mail program as the
// attachments of a new message, through the mail command (xdg-email unless
// the profile key "Browser/MailCommand" names another), started with one
// "--attach" argument per file. The mail program shows its own compose
// window; the program never talks to a mail server itself.
//
//   MailCommand      the command's name or path
//   IsMailAvailable  the command is installed; tells the delegate when it is not
//   SendMailFiles    one message with every file attached

#include "catalogue/job_delegate.h"

#include <QString>
#include <QStringList>

QString MailCommand();
// A missing mail command and a failed start are errors to the delegate.
bool IsMailAvailable(JobDelegate& delegate = MessageBoxDelegate());
// False when the mail program could not be started (the delegate was told).
bool SendMailFiles(const QStringList& paths, JobDelegate& delegate = MessageBoxDelegate());
