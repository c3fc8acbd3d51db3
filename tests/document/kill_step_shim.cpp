// Preloaded into the crash child: counts every change the process makes to
// a file through the C library (creating, truncating, writing, renaming,
// linking, removing, making folders) and raises SIGKILL just before the
// n-th, whichever part of the program makes it: the catalogue engine, Qt's
// files, the platform's copies. Counting starts when the child calls
// kill_step_shim_arm(n); n = 0 writes one line per change, its kind, to
// standard output instead.
//
// Only writes to files count: a thread waking another's event loop writes
// to an eventfd or a pipe, as often as the threads' timing makes it, and
// counting those would move every later kill point from one run to the next.
//
// Kinds: o create or truncate, w write, r rename, l link, u unlink,
// d make or remove a folder, t truncate an open file.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> gArmed{false};
std::atomic<long> gKillAt{0};
std::atomic<long> gSteps{0};

void step(char kind) {
  if (!gArmed) return;
  const long n = ++gSteps;
  if (gKillAt == 0) {
    const char line[2] = {kind, '\n'};
    // Straight to the kernel: the report is no step of its own.
    ::syscall(SYS_write, 1, line, sizeof line);
    return;
  }
  if (n == gKillAt) ::raise(SIGKILL);
}

template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

bool isFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool creates(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t modeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void kill_step_shim_arm(long killAt) {
  gKillAt = killAt;
  gSteps = 0;
  gArmed = true;
}

#define OPEN_LIKE(name)                                                 \
  int name(const char* path, int flags, ...) {                          \
    va_list args;                                                       \
    va_start(args, flags);                                              \
    const mode_t mode = modeOf(flags, args);                            \
    va_end(args);                                                       \
    static auto call = real<int (*)(const char*, int, ...)>(#name);     \
    if (creates(flags)) step('o');                                      \
    return call(path, flags, mode);                                     \
  }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                \
  int name(int dir, const char* path, int flags, ...) {                  \
    va_list args;                                                        \
    va_start(args, flags);                                               \
    const mode_t mode = modeOf(flags, args);                             \
    va_end(args);                                                        \
    static auto call = real<int (*)(int, const char*, int, ...)>(#name); \
    if (creates(flags)) step('o');                                       \
    return call(dir, path, flags, mode);                                 \
  }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

int creat(const char* path, mode_t mode) {
  static auto call = real<int (*)(const char*, mode_t)>("creat");
  step('o');
  return call(path, mode);
}

int mkostemp(char* pattern, int flags) {
  static auto call = real<int (*)(char*, int)>("mkostemp");
  step('o');
  return call(pattern, flags);
}
int mkostemp64(char* pattern, int flags) {
  static auto call = real<int (*)(char*, int)>("mkostemp64");
  step('o');
  return call(pattern, flags);
}
int mkstemp(char* pattern) {
  static auto call = real<int (*)(char*)>("mkstemp");
  step('o');
  return call(pattern);
}
int mkstemp64(char* pattern) {
  static auto call = real<int (*)(char*)>("mkstemp64");
  step('o');
  return call(pattern);
}

FILE* fopen(const char* path, const char* mode) {
  static auto call = real<FILE* (*)(const char*, const char*)>("fopen");
  if (std::strpbrk(mode, "wa+")) step('o');
  return call(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  static auto call = real<FILE* (*)(const char*, const char*)>("fopen64");
  if (std::strpbrk(mode, "wa+")) step('o');
  return call(path, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto call = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2 && isFile(fd)) step('w');
  return call(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto call = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (isFile(fd)) step('w');
  return call(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto call = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (isFile(fd)) step('w');
  return call(fd, data, size, offset);
}

int ftruncate(int fd, off_t size) {
  static auto call = real<int (*)(int, off_t)>("ftruncate");
  step('t');
  return call(fd, size);
}
int ftruncate64(int fd, off64_t size) {
  static auto call = real<int (*)(int, off64_t)>("ftruncate64");
  step('t');
  return call(fd, size);
}

int rename(const char* from, const char* to) {
  static auto call = real<int (*)(const char*, const char*)>("rename");
  step('r');
  return call(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
  step('r');
  return call(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static auto call = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  step('r');
  return call(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  static auto call = real<int (*)(const char*, const char*)>("link");
  step('l');
  return call(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  step('l');
  return call(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  static auto call = real<int (*)(const char*)>("unlink");
  step('u');
  return call(path);
}
int unlinkat(int dir, const char* path, int flags) {
  static auto call = real<int (*)(int, const char*, int)>("unlinkat");
  step('u');
  return call(dir, path, flags);
}
int remove(const char* path) {
  static auto call = real<int (*)(const char*)>("remove");
  step('u');
  return call(path);
}

int mkdir(const char* path, mode_t mode) {
  static auto call = real<int (*)(const char*, mode_t)>("mkdir");
  step('d');
  return call(path, mode);
}
int rmdir(const char* path) {
  static auto call = real<int (*)(const char*)>("rmdir");
  step('d');
  return call(path);
}

}  // extern "C"
