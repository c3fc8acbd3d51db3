/*
 * Tests the related word dictionary both through its functions and by reading its two files byte
 * by byte. The index file leads from a character to the numbers of the groups that contain it; the
 * body file leads from a group number to its scrambled text. The dictionary is one shared state
 * behind free functions, so the fixture creates an empty one before a test and closes and releases
 * it afterwards. Lookup, group reading and deletion depend on each other: a lookup fills a found
 * list, and the other two take positions in that list. The last tests cover the work log, which
 * opening starts and closing appends to an archive.
 */
#include "catalogue/related_word_dictionary.h"

#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::sjis;

// Reads four bytes with the lowest first, whatever the byte order of the machine: 10 00 01 00 in
// hex gives 65552. A file that is too short makes at() throw instead of reading past the end.
std::int32_t int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes.at(offset + static_cast<std::size_t>(i)));
  return static_cast<std::int32_t>(v);
}

// The result is signed because a deleted group is stored with a negative length: the bytes F5 FF
// in hex give -11.
std::int16_t int16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes.at(offset)) |
                                   (static_cast<std::uint8_t>(bytes.at(offset + 1)) << 8));
}

// Slot of a double-byte character, computed here from the file format.
std::size_t slotOf(const std::string& sjisChar) {
  // The low half of the lead byte picks one of 16 rows of 256 slots, and its high half one of four
  // bases. For 自, bytes 8E A9, this gives 14 * 256 + 169 + 0 = 3753. The highest slot is 12288 +
  // 15 * 256 + 255 = 16383.
  const auto h = static_cast<std::uint8_t>(sjisChar[0]), t = static_cast<std::uint8_t>(sjisChar[1]);
  const int base = (h & 0xF0) == 0x80 ? 0 : (h & 0xF0) == 0x90 ? 4096 : (h & 0xF0) == 0xE0 ? 8192 : 12288;
  return static_cast<std::size_t>((h & 0x0F) * 256 + t + base);
}

// The list of groups for one character, as the index holds it. In the blocks tested here free and
// count add up to capacity.
struct Posting {
  std::int32_t capacity, free, count;
  std::vector<std::int32_t> groups;  // all capacity entries
};

// Follows the character's slot to its block. Slot value 0 means that no group has been filed under
// the character. A block is three numbers, 12 bytes in all, followed by capacity group numbers.
Posting postingOf(const std::string& idx, const std::string& sjisChar) {
  const std::int32_t block = int32At(idx, 16 + 4 * slotOf(sjisChar));
  if (block == 0) return {0, 0, 0, {}};
  Posting p{int32At(idx, static_cast<std::size_t>(block)), int32At(idx, static_cast<std::size_t>(block) + 4),
            int32At(idx, static_cast<std::size_t>(block) + 8), {}};
  for (std::int32_t i = 0; i < p.capacity; ++i)
    p.groups.push_back(int32At(idx, static_cast<std::size_t>(block) + 12 + 4 * static_cast<std::size_t>(i)));
  return p;
}

// Group text of group g as stored: length and descrambled text.
std::pair<std::int16_t, std::string> recordOf(const std::string& bdy, int g) {
  // The body starts with its end of data, so the offset of group g stands at 4 + 4 * g. The two
  // bytes at that offset are the length, and its sign is the deletion mark, so the text size is
  // taken without it.
  const auto offset = static_cast<std::size_t>(int32At(bdy, 4 + 4 * static_cast<std::size_t>(g)));
  const std::int16_t length = int16At(bdy, offset);
  std::string text = bdy.substr(offset + 2, static_cast<std::size_t>(length < 0 ? -length : length));
  // XOR with the same key undoes the scrambling. The key starts over at the first byte of each
  // record, so a record can be read without the ones before it.
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ relatedword::kScrambleKey[i % 24]);
  return {length, text};
}

class RelatedWordDictionary : public ::testing::Test {
 protected:
  // The test framework calls SetUp on the finished object, so a derived fixture's capacity() takes
  // effect here.
  void SetUp() override { ASSERT_TRUE(CreateEmptyRelatedWordDictionary(dir.path(), capacity())); }
  // Closing comes before the release and only when the dictionary was opened. The release runs in
  // any case, since one test loads the dictionary without opening it, and loaded data would carry
  // over into the next test.
  void TearDown() override {
    if (RelatedWordDictionaryOpened()) CloseRelatedWordDictionary();
    ReleaseRelatedWordDictionary();
  }
  virtual int capacity() const { return 100; }

  void open() { ASSERT_EQ(OpenRelatedWordDictionary(dir.path()), 1); }
  std::string idx() const { return readFile(dir.file("synonym.idx")); }
  std::string bdy() const { return readFile(dir.file("synonym.bdy")); }
  // Words of found group index, in UTF-8, with the plain flag as "$$" in front.
  std::vector<std::string> wordsOf(int index) {
    std::vector<std::string> out;
    std::uint8_t plain = 9;
    std::string word;
    // GetRelatedGroup gives the first word and sets the place from which GetNextRelatedWord goes
    // on. The end shows as a result other than 1 together with an empty word.
    for (auto r = GetRelatedGroup(index, plain, word); r == 1; r = GetNextRelatedWord(plain, word))
      out.push_back((plain ? "" : "$$") + platform::fromCp932(word));
    EXPECT_TRUE(word.empty());
    return out;
  }

  testsupport::TempDir dir;
  platform::RecordingUserInteraction recorder;
};

TEST_F(RelatedWordDictionary, EmptyDictionaryHasTheFileLayout) {
  const std::string i = idx(), b = bdy();
  // 16 bytes of header and 16384 slots of 4 bytes make 65552, which is also where the first block
  // will go.
  ASSERT_EQ(i.size(), 65552u);
  EXPECT_EQ(int32At(i, 0), 65552);
  EXPECT_EQ(int32At(i, 8), 100);
  EXPECT_EQ(int32At(i, 12), 0);
  EXPECT_EQ(i.find_first_not_of('\0', 16), std::string::npos);
  EXPECT_EQ(int32At(b, 0), static_cast<std::int32_t>(b.size()));
  // The body holds room for the offsets of all 100 groups from the start, so adding a group never
  // has to shift the records.
  EXPECT_GE(b.size(), 4u + 4u * 100u);
  open();
  EXPECT_TRUE(RelatedWordDictionaryOpened());
  EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(RelatedWordDictionary, AddWritesPostingsAndScrambledRecord) {
  open();
  const std::string emptyBody = bdy();
  // The input has a blank before a word and a half-width word on purpose. The stored text below
  // has neither.
  ASSERT_EQ(AddRelatedGroup(sjis("自動車, クルマ,ｶｰ")), 1);
  const std::string i = idx(), b = bdy();
  EXPECT_EQ(int32At(i, 12), 1);
  // 自 動 車 ク ル マ カ: seven blocks of 30 entries; "ー" gets none, and
  // the half-width long-sound mark after a katakana is "ー".
  EXPECT_EQ(int32At(i, 0), 65552 + 7 * (3 + 30) * 4);
  EXPECT_EQ(i.size(), static_cast<std::size_t>(int32At(i, 0)));
  const Posting first = postingOf(i, sjis("自"));
  // 自 is the first character of the first word, so its block comes directly after the slot table.
  EXPECT_EQ(int32At(i, 16 + 4 * slotOf(sjis("自"))), 65552);
  EXPECT_EQ(first.capacity, 30);
  EXPECT_EQ(first.free, 29);
  EXPECT_EQ(first.count, 1);
  // The first group has number 0, which looks the same as an unused entry. Only count tells how
  // many entries are valid.
  EXPECT_EQ(first.groups, std::vector<std::int32_t>(30, 0));
  EXPECT_EQ(postingOf(i, sjis("カ")).count, 1);
  EXPECT_EQ(int32At(i, 16 + 4 * slotOf(sjis("ー"))), 0);

  const auto headerEnd = static_cast<std::int32_t>(emptyBody.size());
  EXPECT_EQ(int32At(b, 4), headerEnd);
  const auto [length, text] = recordOf(b, 0);
  EXPECT_EQ(platform::fromCp932(text), "自動車,クルマ,カー");
  EXPECT_EQ(length, static_cast<std::int16_t>(text.size()));
  // The record is 2 bytes of length and 18 bytes of text: 6 + 1 + 6 + 1 + 4 in Shift-JIS, commas
  // included. The end of data moves by 20.
  EXPECT_EQ(int32At(b, 0), headerEnd + 2 + length);
  EXPECT_NE(b.substr(static_cast<std::size_t>(headerEnd) + 2, 4), text.substr(0, 4));  // scrambled on disk
}

TEST_F(RelatedWordDictionary, FullPostingBlockMovesToTheEndAndGrows) {
  open();
  // 山 is in all 31 groups, one more than a block holds at first. The second word differs each
  // time: a to z, then az to ez.
  for (int n = 0; n < 31; ++n)
    ASSERT_EQ(AddRelatedGroup(sjis("山,") + sjis("語" + std::string(1, static_cast<char>('a' + n % 26))) +
                              std::string(static_cast<std::size_t>(n / 26), 'z')),
              1);
  const std::string i = idx();
  const Posting p = postingOf(i, sjis("山"));
  // The block grows by half, from 30 to 45 entries, and with 31 in use 14 stay free.
  EXPECT_EQ(p.capacity, 45);
  EXPECT_EQ(p.count, 31);
  EXPECT_EQ(p.free, 14);
  for (int g = 0; g < 31; ++g) EXPECT_EQ(p.groups[static_cast<std::size_t>(g)], g);
  EXPECT_EQ(p.groups[31], 0);
  // The copy went to the end of the file; the full block stays where it was.
  // 28 blocks of 30 entries were written before it: 山, 語 and ａ to ｚ.
  EXPECT_EQ(int32At(i, 16 + 4 * slotOf(sjis("山"))), 65552 + 28 * (3 + 30) * 4);
  // The old block still reads as full, with 30 entries, none free and 30 used, although no slot
  // points to it any more.
  EXPECT_EQ(int32At(i, 65552), 30);
  EXPECT_EQ(int32At(i, 65552 + 4), 0);
  EXPECT_EQ(int32At(i, 65552 + 8), 30);
}

// An add that fails at any of its writes (a full disk) leaves the groups
// already added as they were, and the next add does not overwrite them: the
// full block of 山 moves, so its slot must not name the new block before the
// end of data has moved past it.
TEST_F(RelatedWordDictionary, AddFailingAtAnyWriteLosesNoGroup) {
  // An ASSERT that fails leaves the function at once. The destructor then still switches the write
  // failures off, so they cannot reach other tests.
  struct WriteFailureOff {
    ~WriteFailureOff() { relatedword::FailWritesAfter(-1); }
  } off;
  // Each round lets one more write succeed before the failure, starting with none. The loop ends
  // with the first round in which the add gets through, so each point of failure has been tried by
  // then.
  for (int writes = 0;; ++writes) {
    ReleaseRelatedWordDictionary();
    ASSERT_TRUE(CreateEmptyRelatedWordDictionary(dir.path(), capacity()));
    ASSERT_EQ(LoadRelatedWordDictionary(dir.path()), relatedword::kDone);
    // Thirty groups fill the block of 山 exactly, which forces the next add to move it.
    for (int n = 0; n < 30; ++n)
      ASSERT_EQ(AddRelatedGroup(sjis("山,語" + std::string(1, static_cast<char>('a' + n % 26)) +
                                   std::string(static_cast<std::size_t>(n / 26), 'z'))),
                relatedword::kDone);
    relatedword::FailWritesAfter(writes);
    const bool added = AddRelatedGroup(sjis("山,川")) == relatedword::kDone;
    relatedword::FailWritesAfter(-1);
    // This add shares no character with the others. It writes where the failed add left the end of
    // data, so a wrong end would damage older groups here.
    ASSERT_EQ(AddRelatedGroup(sjis("海,空")), relatedword::kDone) << "after " << writes << " writes";
    // Both numbers stay below the limit of 32 found groups, so a lost group cannot hide behind
    // that limit.
    EXPECT_EQ(LookupRelatedWords(sjis("山")), added ? 31 : 30) << "after " << writes << " writes";
    EXPECT_EQ(LookupRelatedWords(sjis("語a")), 1) << "after " << writes << " writes";
    EXPECT_EQ(LookupRelatedWords(sjis("川")), added ? 1 : 0) << "after " << writes << " writes";
    EXPECT_EQ(LookupRelatedWords(sjis("海")), 1) << "after " << writes << " writes";
    if (added) break;
  }
}

TEST_F(RelatedWordDictionary, LookupFollowsConversionAndWildcardRules) {
  open();
  ASSERT_EQ(AddRelatedGroup(sjis("自動車,クルマ,ｶｰ")), 1);              // 0
  ASSERT_EQ(AddRelatedGroup("abc,xyz"), 1);                             // 1
  ASSERT_EQ(AddRelatedGroup(sjis("ａｂｃ,ｑｑ")), 1);                   // 2
  ASSERT_EQ(AddRelatedGroup("ABC,UPPER"), 1);                           // 3
  ASSERT_EQ(AddRelatedGroup(sjis("$$旧字,新字")), 1);                     // 4
  ASSERT_EQ(AddRelatedGroup(sjis("自動,オート")), 1);                     // 5

  // The expected groups stand in the order of their numbers. A star is not part of the search: it
  // is taken off the headword and put back in the same place on each word found, so クルマ* turns 自動車
  // into 自動車*.
  struct Row {
    std::string headword;
    std::vector<std::vector<std::string>> groups;
  };
  const std::vector<Row> rows = {
      {sjis("クルマ"), {{"自動車", "クルマ", "カー"}}},
      {sjis("ｶｰ"), {{"自動車", "クルマ", "カー"}}},
      {sjis("ｸﾙﾏ"), {{"自動車", "クルマ", "カー"}}},
      {sjis("*クルマ*"), {{"*自動車*", "*クルマ*", "*カー*"}}},
      {sjis("クルマ*"), {{"自動車*", "クルマ*", "カー*"}}},
      {sjis("*クルマ"), {{"*自動車", "*クルマ", "*カー"}}},
      {"abc", {{"ａｂｃ", "ｘｙｚ"}, {"ａｂｃ", "ｑｑ"}}},  // not the upper-case group
      {sjis("自動"), {{"自動", "オート"}}},                      // whole words only
      {sjis("旧字"), {{"$$旧字", "新字"}}},
      {sjis("クルミ"), {}},  // ミ occurs in no group
      {sjis("ーカ"), {}},    // "ー" first adds no condition
      {"*", {}},
      {"**", {}},
      {std::string(61, 'a'), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::fromCp932(row.headword));
    ASSERT_EQ(LookupRelatedWords(row.headword), static_cast<std::int16_t>(row.groups.size()));
    for (std::size_t g = 0; g < row.groups.size(); ++g) EXPECT_EQ(wordsOf(static_cast<int>(g)), row.groups[g]);
    std::uint8_t plain = 0;
    // The word starts non-empty to prove that reading one position past the last group clears it.
    std::string word = "x";
    EXPECT_EQ(GetRelatedGroup(static_cast<int>(row.groups.size()), plain, word), 0);
    EXPECT_TRUE(word.empty());
  }
}

TEST_F(RelatedWordDictionary, LookupReturnsTheLowest32Groups) {
  open();
  // All 34 groups contain 海 as a whole word. Position 31 must then be group 31, whose digits come
  // back full-width; groups 32 and 33 are left out.
  for (int n = 0; n < 34; ++n) ASSERT_EQ(AddRelatedGroup(sjis("海,海" + std::to_string(n))), 1);
  ASSERT_EQ(LookupRelatedWords(sjis("海")), 32);
  EXPECT_EQ(wordsOf(31), (std::vector<std::string>{"海", "海３１"}));
}

TEST_F(RelatedWordDictionary, DeleteMarksTheRecordAndHidesTheGroup) {
  open();
  ASSERT_EQ(AddRelatedGroup(sjis("花,フラワー")), 1);
  ASSERT_EQ(AddRelatedGroup(sjis("花,華")), 1);
  ASSERT_EQ(LookupRelatedWords(sjis("花")), 2);
  const std::int16_t length = recordOf(bdy(), 0).first;
  // The argument is a position in the list of the last lookup, not a group number. Here both are
  // 0.
  EXPECT_EQ(DeleteRelatedGroup(0), 1);
  // Deleting only turns the sign of the length: 花,フラワー takes 2 + 1 + 8 = 11 bytes, so -11 is
  // stored and the text stays in place.
  EXPECT_EQ(recordOf(bdy(), 0).first, -length);
  EXPECT_EQ(DeleteRelatedGroup(0), 0);  // already deleted
  EXPECT_EQ(DeleteRelatedGroup(2), 0);  // outside the found list
  ASSERT_EQ(LookupRelatedWords(sjis("花")), 1);
  EXPECT_EQ(wordsOf(0), (std::vector<std::string>{"花", "華"}));
  // Postings stay: the index still names the deleted group.
  EXPECT_EQ(postingOf(idx(), sjis("花")).count, 2);
}

TEST_F(RelatedWordDictionary, AddRefusesBadGroups) {
  open();
  const std::string before = idx() + bdy();
  EXPECT_EQ(AddRelatedGroup(sjis("ひとつ")), 0);
  // Empty words between commas are dropped before counting, which leaves one word, and a group
  // needs two.
  EXPECT_EQ(AddRelatedGroup(sjis(",,ひとつ,,")), 0);
  EXPECT_EQ(AddRelatedGroup(""), 0);
  EXPECT_EQ(AddRelatedGroup(std::string(10240, 'a')), 0);
  EXPECT_EQ(AddRelatedGroup(std::string(62, 'a') + ",b"), 0);  // wider than 60 and more text
  // A refused group must not change a byte of either file, so both are compared with their state
  // before the calls.
  EXPECT_EQ(idx() + bdy(), before);
  // Wider than 60 only with its last character is taken; a word is cut at 126 bytes.
  EXPECT_EQ(AddRelatedGroup("b," + std::string(61, 'a')), 1);
  // Letters are stored full-width with two bytes each: ｂ takes 2, the comma 1 and the 61 letters
  // 122.
  EXPECT_EQ(recordOf(bdy(), 0).second.size(), 2u + 1u + 122u);
  EXPECT_EQ(AddRelatedGroup(std::string(200, '$') + ",b"), 1);
  EXPECT_EQ(recordOf(bdy(), 1).second.size(), 126u + 1u + 2u);
}

// SetUp has created the files, but nothing has loaded them. The functions must answer 0 and not
// open the files by themselves.
TEST_F(RelatedWordDictionary, NotLoadedOperationsDoNothing) {
  std::uint8_t plain = 0;
  std::string word;
  EXPECT_EQ(LookupRelatedWords(sjis("花")), 0);
  EXPECT_EQ(AddRelatedGroup(sjis("花,華")), 0);
  EXPECT_EQ(DeleteRelatedGroup(0), 0);
  EXPECT_EQ(GetRelatedGroup(0, plain, word), 0);
  EXPECT_EQ(GetNextRelatedWord(plain, word), 0);
}

class SmallRelatedWordDictionary : public RelatedWordDictionary {
  int capacity() const override { return 3; }
};

// The number of groups has to stay below the capacity, so a capacity of 3 takes two groups. A
// third would produce a file that loading refuses, as the case "count at capacity" shows.
TEST_F(SmallRelatedWordDictionary, FullDictionaryRefusesWithMinusTwo) {
  open();
  EXPECT_EQ(AddRelatedGroup(sjis("一,壱")), 1);
  EXPECT_EQ(AddRelatedGroup(sjis("二,弐")), 1);
  EXPECT_EQ(AddRelatedGroup(sjis("三,参")), -2);
  EXPECT_EQ(int32At(idx(), 12), 2);
}

TEST_F(RelatedWordDictionary, LoadFailuresReportAndLeaveTheFlagClear) {
  // Four of the five cases show the same message, so the code is what tells the causes apart.
  struct Case {
    const char* name;
    std::function<void(const testsupport::TempDir&)> damage;
    std::int16_t code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no body", [](auto& d) { std::remove(d.file("synonym.bdy").c_str()); }, -2,
       "警告：関連語辞書が見つかりません"},
      {"short body", [](auto& d) { writeFile(d.file("synonym.bdy"), "ab"); }, -3, "警告：関連語辞書を開けません"},
      {"body end 0", [](auto& d) { writeFile(d.file("synonym.bdy"), std::string(8, '\0')); }, -4,
       "警告：関連語辞書を開けません"},
      {"no index", [](auto& d) { std::remove(d.file("synonym.idx").c_str()); }, -5,
       "警告：関連語辞書を開けません"},
      {"count at capacity",
       [](auto& d) {
         // Byte 12 is the lowest byte of the group count. Setting it to 100 makes the count equal
         // to the capacity given at creation.
         std::string i = readFile(d.file("synonym.idx"));
         i[12] = 100;
         writeFile(d.file("synonym.idx"), i);
       },
       -11, "警告：関連語辞書を開けません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir fresh;
    ASSERT_TRUE(CreateEmptyRelatedWordDictionary(fresh.path(), 100));
    c.damage(fresh);
    recorder.clear();
    EXPECT_EQ(OpenRelatedWordDictionary(fresh.path()), c.code);
    EXPECT_FALSE(RelatedWordDictionaryOpened());
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(LookupRelatedWords(sjis("花")), 0);
  }
}

TEST_F(RelatedWordDictionary, WorkLogIsAppendedToTheArchiveAtClose) {
  const std::string jf0 = dir.file("Synonym.jf0"), jf1 = dir.file("Synonym.jf1");
  open();
  ASSERT_NE(RelatedWordLogFile(), nullptr);
  EXPECT_EQ(RelatedWordArchivePath(), jf0);
  // During a run the jf1 file takes the log, and it starts empty. The jf0 file is the archive that
  // collects the logs of earlier runs.
  EXPECT_EQ(readFile(jf1), "");
  // The text may still sit in the stream's buffer. The archive can only hold it after the close if
  // the buffer was written out before copying.
  std::fputs("first run", RelatedWordLogFile());
  EXPECT_EQ(CloseRelatedWordDictionary(), 1);
  EXPECT_EQ(readFile(jf0), "first run");

  open();
  std::fputs("+second", RelatedWordLogFile());
  EXPECT_EQ(CloseRelatedWordDictionary(), 1);
  EXPECT_EQ(readFile(jf0), "first run+second");

  open();  // nothing logged: the archive is left alone
  EXPECT_EQ(CloseRelatedWordDictionary(), 1);
  EXPECT_EQ(readFile(jf0), "first run+second");
  EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(RelatedWordDictionary, LogLeftByACrashIsArchivedBeforeTheNewRun) {
  writeFile(dir.file("Synonym.jf0"), "old|");
  writeFile(dir.file("Synonym.jf1"), "crashed run");
  open();
  EXPECT_EQ(readFile(dir.file("Synonym.jf0")), "old|crashed run");
  EXPECT_EQ(readFile(dir.file("Synonym.jf1")), "");
}

TEST_F(RelatedWordDictionary, LogHeldElsewhereStartsWithoutLog) {
  writeFile(dir.file("Synonym.jf1"), "held");
  // The leading colons are needed because the fixture has its own open(). A flock lock belongs to
  // the opened file and not to the process, so this second opening blocks the dictionary as
  // another program would.
  const int fd = ::open(dir.file("Synonym.jf1").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // 100 means opened without a log. Unlike the negative codes it leaves the dictionary usable, as
  // the add below confirms.
  EXPECT_EQ(OpenRelatedWordDictionary(dir.path()), 100);
  ::close(fd);
  EXPECT_TRUE(RelatedWordDictionaryOpened());
  EXPECT_EQ(RelatedWordLogFile(), nullptr);
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{"エラー：関連語バックアップ用のファイルを作成できません\n"
                                                       "辞書編集に関する作業記録の保管は行いません"});
  EXPECT_EQ(readFile(dir.file("Synonym.jf1")), "held");  // another run's log is not touched
  EXPECT_EQ(AddRelatedGroup(sjis("花,華")), 1);
  EXPECT_EQ(CloseRelatedWordDictionary(), 1);
}

// Start-up and exit tell the delegate they are given, with the boxes'
// icons, and show no box of their own.
TEST_F(RelatedWordDictionary, OpenAndCloseTellTheDelegateTheyAreGiven) {
  testsupport::RecordingJobDelegate told;
  testsupport::TempDir bodiless;
  ASSERT_TRUE(CreateEmptyRelatedWordDictionary(bodiless.path(), 100));
  std::remove(bodiless.file("synonym.bdy").c_str());
  EXPECT_EQ(OpenRelatedWordDictionary(bodiless.path(), told), -2);

  ASSERT_EQ(OpenRelatedWordDictionary(dir.path(), told), 1);
  // Something has to be logged, since closing leaves the archive alone after an empty run and
  // would not run into the failure prepared next.
  std::fputs("logged", RelatedWordLogFile());
  std::remove(dir.file("Synonym.jf0").c_str());
  // A directory with the archive's name cannot be opened for writing, whatever rights the user
  // has. The remove before it makes the name free for mkdir.
  ASSERT_EQ(::mkdir(dir.file("Synonym.jf0").c_str(), 0700), 0);  // the archive cannot be opened
  EXPECT_NE(CloseRelatedWordDictionary(told), 1);
  // The two entries come from two calls: the warning from opening the folder without a body, the
  // error from the close. The good open in between says nothing.
  EXPECT_EQ(told.said, (std::vector<std::string>{
                           "warning [ブリンデル] 警告：関連語辞書が見つかりません",
                           "error [ブリンデル] エラー：関連語バックアップ用のファイルを作成できません\n"
                           "辞書編集に関する作業記録の保管は行いません"}));
  EXPECT_TRUE(recorder.shown().empty());
}

}  // namespace
