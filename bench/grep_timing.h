#pragma once
// The yardstick of the search benchmarks: LC_ALL=C grep -rlF for a word
// over a folder tree, started directly (no shell) and timed from start to
// exit.

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace benchgrep {

// The milliseconds grep took, and the number of files it listed (-1 when
// it could not be started). `include`, when given, is grep's --include
// pattern; the list is written beside the tree.
inline double GrepMilliseconds(const std::string& root, const std::string& word, int& files,
                               const std::string& include = {}) {
  const std::string out = root + "/../grep.out";
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"grep", "-rlF"};
  if (!include.empty()) args.push_back("--include=" + include);
  for (const std::string& a : {std::string("--"), word, root}) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string locale = "LC_ALL=C";
  char* envp[] = {locale.data(), nullptr};
  pid_t pid = 0;
  files = -1;
  if (posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), envp) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream listed(out);
  files = 0;
  for (std::string line; std::getline(listed, line);) ++files;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace benchgrep
