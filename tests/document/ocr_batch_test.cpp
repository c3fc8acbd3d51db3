// The OCR road's widget-free core: the recognised text as the document's
// attached text, its conversions, and the road and limit a run takes.
#include "document/ocr_batch.h"

#include "platform/sjis_codec.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(OcrText, InstallLeavesTheOldTextWhenTheNewCannotBeHad) {
  testsupport::TempDir dir;
  const std::string target = dir.file("a.bmp.TXT");
  std::ofstream(target) << "old";
  EXPECT_EQ(InstallAttachedText(dir.file("missing.TXT"), target, false), InstallResult::Failed);
  EXPECT_EQ(testsupport::readFile(target), "old");
  std::ofstream(dir.file("new.TXT")) << "new";
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_EQ(InstallAttachedText(dir.file("new.TXT"), target, false), InstallResult::Installed);
  EXPECT_EQ(testsupport::readFile(target), "new");
  EXPECT_EQ(InstallAttachedText(dir.file("new.TXT"), target, true), InstallResult::BelongsToOtherDocument);
}

TEST(OcrText, ConversionsOfTheRecognisedText) {
  EXPECT_EQ(EncodeOcrText("一\n二\r\n三"), *platform::toCp932("一\r\n二\r\n三"));
  const struct {
    const char* in;
    const char* half;
  } cases[] = {
      {"カタカナ", "ｶﾀｶﾅ"}, {"ガッコウ", "ｶﾞｯｺｳ"}, {"パン", "ﾊﾟﾝ"},   {"ヴ", "ｳﾞ"},
      {"ヶ月", "ヶ月"},      {"ＡＢｃ１２", "ABc12"}, {"「テ」。", "｢ﾃ｣｡"}, {"漢字　ひら", "漢字 ひら"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHalfWidth(c.in), c.half) << c.in;
  // The sibling's text keeps its last character; only line ends and NULs go.
  EXPECT_EQ(TrimSiblingText("文書"), "文書");
  EXPECT_EQ(TrimSiblingText(std::string("文書\r\n\0", 9)), "文書");
}

TEST(OcrText, RunFlagsAndLimits) {
  const struct {
    int level, program;
    bool sibling, grey, colour;
    int limit;
  } cases[] = {
      {0, -1, false, true, true, 50},  {4, 1, true, false, false, 50}, {5, -1, true, true, false, 50},
      {7, 1, true, true, true, 100},   {7, 0, false, true, true, 100}, {6, 1, true, true, false, 50},
  };
  for (const auto& c : cases) {
    const OcrRunFlags f = OcrRunFlagsOf(c.level, c.program);
    EXPECT_EQ(f.useSibling, c.sibling) << c.level << "/" << c.program;
    EXPECT_EQ(f.keepGrey, c.grey) << c.level;
    EXPECT_EQ(f.keepColour, c.colour) << c.level;
    EXPECT_EQ(f.limit, c.limit) << c.level;
  }
}
