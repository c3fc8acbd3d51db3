#pragma once
// A stand-in for a running sibling application: it marks its main window as
// the sibling does, by listening on the window's socket, until it closes.
// Closing may leave the socket file behind, as a sibling that was killed
// leaves it.

#include "document/sibling_applications.h"

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class SiblingWindowStandIn {
 public:
  explicit SiblingWindowStandIn(const std::string& windowClass) : path_(SiblingWindowMark(windowClass)) {
    ::unlink(path_.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                     ::listen(fd_, 4) != 0)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SiblingWindowStandIn() {
    Close();
    ::unlink(path_.c_str());
  }
  SiblingWindowStandIn(const SiblingWindowStandIn&) = delete;
  SiblingWindowStandIn& operator=(const SiblingWindowStandIn&) = delete;

  bool Listening() const { return fd_ >= 0; }
  // The window is gone; its socket file stays.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};
