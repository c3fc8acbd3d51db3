// The cache of extracted texts: what names an entry, and its bound.

#include "catalogue/extracted_text_cache.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testsupport::writeFile;

ExtractedTextCache::Identity identity(std::uint64_t inode, std::string kind = "PDF|x") {
  ExtractedTextCache::Identity id;
  id.device = 1;
  id.inode = inode;
  id.size = 10;
  id.modifiedNs = 1600000000000000000;
  id.changedNs = 1700000000000000000;
  id.kind = std::move(kind);
  return id;
}

std::uint64_t folderBytes(const std::string& folder) {
  std::uint64_t total = 0;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* e = dir ? ::readdir(dir) : nullptr) {
    struct stat st {};
    if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
  }
  if (dir) ::closedir(dir);
  return total;
}

// Every part of the identity tells entries apart; an entry holds a text or
// the reason there is none.
TEST(ExtractedTextCache, AnEntryIsFoundOnlyByItsWholeIdentity) {
  testsupport::TempDir dir;
  ExtractedTextCache cache(dir.file("c"));
  cache.Store(identity(7), {true, "\x8c\x5f\x96\xf1\n", {}});
  cache.Store(identity(8), {false, {}, "catdoc failed with exit code 1"});
  const auto text = cache.Find(identity(7));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->hasText);
  EXPECT_EQ(text->text, "\x8c\x5f\x96\xf1\n");
  const auto none = cache.Find(identity(8));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->hasText);
  EXPECT_EQ(none->reason, "catdoc failed with exit code 1");
  for (auto change : std::vector<std::function<void(ExtractedTextCache::Identity&)>>{
           [](auto& i) { i.device = 2; }, [](auto& i) { i.size = 11; }, [](auto& i) { ++i.modifiedNs; }, [](auto& i) { ++i.changedNs; },
           [](auto& i) { i.kind = "DOC|x"; }}) {
    auto changed = identity(7);
    change(changed);
    EXPECT_FALSE(cache.Find(changed));
  }
  // A damaged entry is no entry.
  DIR* folder = ::opendir(dir.file("c").c_str());
  while (const dirent* e = ::readdir(folder))
    if (e->d_name[0] != '.') writeFile(dir.file("c") + "/" + e->d_name, "x");
  ::closedir(folder);
  EXPECT_FALSE(cache.Find(identity(7)));
}

// Past its bound the folder loses the entries used longest ago, down to
// three quarters of the bound.
TEST(ExtractedTextCache, StaysWithinItsBoundKeepingWhatWasUsedLast) {
  testsupport::TempDir dir;
  const std::string folder = dir.file("c");
  ExtractedTextCache cache(folder, 4000);
  const std::string text(900, 'a');
  std::set<std::string> known;
  // Each new entry gets its own time, a second after the one before.
  const auto store = [&](std::uint64_t n) {
    cache.Store(identity(n), {true, text, {}});
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name[0] == '.' || !known.insert(name).second) continue;
      const timespec at[2] = {{1600000000 + static_cast<time_t>(n), 0}, {1600000000 + static_cast<time_t>(n), 0}};
      ::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), at, 0);
    }
    ::closedir(d);
  };
  store(1);
  store(2);
  store(3);
  ASSERT_TRUE(cache.Find(identity(1)));  // used now: newer than all
  store(4);
  store(5);
  EXPECT_LE(folderBytes(folder), 3000u);
  for (std::uint64_t n : {1, 4, 5}) EXPECT_TRUE(cache.Find(identity(n))) << n;
  for (std::uint64_t n : {2, 3}) EXPECT_FALSE(cache.Find(identity(n))) << n;
}

// A file written moments ago has no identity yet: its next write could
// keep every part of it.
TEST(ExtractedTextCache, AFileJustWrittenHasNoIdentity) {
  testsupport::TempDir dir;
  writeFile(dir.file("a.pdf"), "x");
  EXPECT_FALSE(ExtractedTextCache::IdentityOf(dir.file("a.pdf"), "PDF"));
  const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("a.pdf").c_str(), old, 0), 0);
  const auto id = ExtractedTextCache::IdentityOf(dir.file("a.pdf"), "PDF");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size, 1u);
  EXPECT_EQ(id->modifiedNs, 1600000000000000000);
  EXPECT_FALSE(ExtractedTextCache::IdentityOf(dir.path(), "PDF"));
}

}  // namespace
