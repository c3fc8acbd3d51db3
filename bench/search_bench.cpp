// The cross-folder search over a desktop of 20 folders with 2,000 items
// each, every item with a 2 KB attached Shift-JIS text:
//   BM_TitleKeywordSearch   a substring of titles and keywords, whole desktop
//   BM_FullTextSearch       one full-text term, whole desktop, on the
//                           machine's cores (and on one, /threads:1)
//   BM_GrepSameFiles        LC_ALL=C grep -rlF for the same word over the
//                           same 40,000 texts, in the same run
// Goals: 50 ms per folder (1 s for the desktop) for the title search; the
// full-text search no slower than grep. BM_FullTextSearch also carries
// grep's time of the same run as its counter grep_ms, so that both stand in
// one line.

#include "catalogue/search_database.h"

#include "platform/file_ops.h"
#include "platform/sjis_codec.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 20;
constexpr int kItems = 2000;
constexpr std::size_t kTextBytes = 2048;

struct BenchDesktop {
  testsupport::TempDir dir;
  std::string root;
  BenchDesktop() {
    root = dir.path() + "/desk";
    QDir().mkpath(QString::fromStdString(root));
    platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb", root + "/infos.mdb");
    std::mt19937 random(7);
    // Hiragana and common kanji, with a line break now and then.
    auto text = [&] {
      std::string s;
      while (s.size() < kTextBytes - 2) {
        const int r = static_cast<int>(random() % 100);
        if (r < 2) {
          s += "\r\n";
        } else if (r < 50) {
          s += static_cast<char>(0x82);
          s += static_cast<char>(0x9F + random() % 0x50);
        } else {
          s += static_cast<char>(0x88 + random() % 8);
          s += static_cast<char>(0x9F + random() % 0x5D);
        }
      }
      return s;
    };
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = root + "/folder" + std::to_string(f);
      cataloguetest::makeCatalogueFolder(folder);
      cataloguetest::CatalogueRows rows(folder);
      Transaction t(rows.db());
      for (int i = 1; i <= kItems; ++i) {
        const std::string title = "scan" + std::to_string(f) + "_" + std::to_string(i);
        rows.db().execute(
            "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, "
            "TextExt, OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, "
            "SingleItemPosY) VALUES (?, ?, 'bmp', 1, 0, 1, 'TXT', 20260101, 20260101, 20260101, 0, 0)",
            i, title + ".bmp");
        rows.db().execute("INSERT INTO KeywordMST (ItemNo, Keyword) VALUES (?, ?)", i,
                          "kw" + std::to_string(i % 100) + " / tag");
        std::string body = text();
        if (i % 500 == 0) body += platform::toCp932("見積書").value();
        std::ofstream(folder + "/" + title + ".bmp.TXT", std::ios::binary) << body;
      }
      t.commit();
    }
  }
};

BenchDesktop& desktop() {
  static BenchDesktop d;
  return d;
}

void BM_TitleKeywordSearch(benchmark::State& state) {
  BenchDesktop& d = desktop();
  SearchDatabase search;
  SearchFolders collector;
  search.SetFolderCollector(&collector);
  search.Open(d.root, d.dir.path());
  search.SetWordFilter(searchfield::kTitle | searchfield::kKeyword, {"_17"}, searchmode::kContains,
                       false);
  for (auto _ : state) {
    if (!search.Search(d.root, true)) state.SkipWithError(search.LastError().c_str());
    benchmark::DoNotOptimize(search.GetHitCount());
  }
  state.counters["hits"] = search.GetHitCount();
  state.counters["folders"] = kFolders;
}
BENCHMARK(BM_TitleKeywordSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs LC_ALL=C grep -rlF over the attached texts of the desktop; the
// time it took in milliseconds, and the number of files it listed.
double GrepMilliseconds(const std::string& root, const std::string& word, int& files) {
  const std::string out = root + "/../grep.out";
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"grep", "-rlF", "--include=*.TXT", "--", word, root};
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

const std::string& Word() {
  static const std::string word = "見積書";
  return word;
}

void BM_FullTextSearch(benchmark::State& state) {
  BenchDesktop& d = desktop();
  SearchDatabase search;
  SearchFolders collector;
  search.SetFolderCollector(&collector);
  search.Open(d.root, d.dir.path());
  search.Fulltext().SetThreadLimit(static_cast<unsigned>(state.range(0)));
  search.SetWordFilter(searchfield::kFullText, {Word()}, searchmode::kContains, false);
  for (auto _ : state) {
    if (!search.Search(d.root, true)) state.SkipWithError(search.LastError().c_str());
    benchmark::DoNotOptimize(search.GetHitCount());
  }
  state.counters["hits"] = search.GetHitCount();
  state.counters["threads"] = state.range(0) != 0 ? static_cast<double>(state.range(0))
                                                  : std::max(1u, std::thread::hardware_concurrency());
  // grep over the same files, best of three, in this same run.
  double best = 1e9;
  int files = 0;
  for (int i = 0; i < 3; ++i) best = std::min(best, GrepMilliseconds(d.root, platform::toCp932(Word()).value(), files));
  state.counters["grep_ms"] = best;
  state.counters["grep_files"] = files;
}
// 0: the machine's cores.
BENCHMARK(BM_FullTextSearch)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GrepSameFiles(benchmark::State& state) {
  BenchDesktop& d = desktop();
  const std::string word = platform::toCp932(Word()).value();
  int files = 0;
  for (auto _ : state) {
    const double ms = GrepMilliseconds(d.root, word, files);
    if (ms < 0) state.SkipWithError("grep cannot be started");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_GrepSameFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
