// The built libvulay30.so exports every interface function by name and
// through its ordinal table, and nothing of the layout code besides.
#include "layout/vulay30.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Expected ordinal of each exported name. The numbering has gaps, such as 27 to 29, and the count
// of 37 is asserted apart from this map, so adding an export means changing both the map and that
// number.
const std::map<int, std::string> kExports = {
    {1, "WEP"}, {2, "initLayoutParam"}, {3, "LayGazoWndProc"}, {4, "DisplayLayout"}, {5, "GetLayout"},
    {6, "GetRecg"}, {7, "RegstTemplate"}, {8, "GetLines"}, {9, "GetLayoutHKeisen"}, {10, "GetSelectedRect"},
    {11, "GetKeisenData"}, {12, "SaveKeisenData"}, {13, "LoadFldFromFile"}, {14, "SaveFldToFile"},
    {15, "Auto_template_matching"}, {16, "ReadTemplate"}, {17, "ConfTemplate"}, {18, "AutoRotate"},
    {19, "ManualRotate"}, {20, "DeleteFld"}, {21, "ExchangeFld"}, {22, "ChangeFldForm"}, {23, "AutoRotateEx"},
    {24, "RgstConfDlgProc"}, {25, "TempDirOpenHook"}, {26, "TemplateWndProc"}, {30, "DispTemplate"},
    {32, "AutoRotatePaper"}, {40, "InitLayout"}, {41, "CloseAlloc"}, {50, "create_userfld"},
    {51, "free_userfld"}, {52, "free_userfld_all"}, {53, "free_Sfld_all"}, {54, "getRcgS_fld"},
    {60, "alloc_recg"}, {61, "free_recg"}};

// Holds the library open for the life of one test. A failed open leaves a null handle, which has
// to be checked before symbol() is used: on Linux dlsym takes null as a search of the default
// scope, so a name could resolve to something outside this library.
class Library {
 public:
  // RTLD_NOW makes an unresolved reference fail here instead of at the first call; RTLD_LOCAL
  // keeps the library's symbols out of the lookup of objects loaded later.
  Library() : handle_(dlopen(VULAY30_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle() const { return handle_; }
  void* symbol(const std::string& name) const { return dlsym(handle_, name.c_str()); }

 private:
  void* handle_;
};

TEST(ExportedInterface, EveryNameAndOrdinalResolvesToTheSameFunction) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  ASSERT_EQ(kExports.size(), 37u);
  auto* table = static_cast<const Vulay30Ordinal*>(lib.symbol("vulay30_ordinals"));
  auto* count = static_cast<const int*>(lib.symbol("vulay30_ordinal_count"));
  auto byOrdinal = reinterpret_cast<void (*(*)(int))()>(lib.symbol("vulay30_by_ordinal"));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(count, nullptr);
  ASSERT_NE(byOrdinal, nullptr);
  ASSERT_EQ(*count, 37);
  // The table is checked against the map, then the map against the lookup. With both counts at 37,
  // a repeated ordinal would pass this loop, but the ordinal it displaced has no entry then, which
  // the next loop is there to catch.
  for (int i = 0; i < *count; ++i) {
    auto it = kExports.find(table[i].ordinal);
    ASSERT_NE(it, kExports.end()) << table[i].ordinal;
    EXPECT_EQ(it->second, table[i].name);
  }
  for (const auto& [ordinal, name] : kExports) {
    void* byName = lib.symbol(name);
    ASSERT_NE(byName, nullptr) << name;
    EXPECT_EQ(reinterpret_cast<void*>(byOrdinal(ordinal)), byName) << ordinal << " " << name;
  }
  // 27 lies in a gap of the numbering, so the lookup must answer null and not a neighbouring
  // function.
  EXPECT_EQ(byOrdinal(27), nullptr);
}

TEST(ExportedInterface, InternalsStayHidden) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  // The C++ names are tried both plain and mangled, since dlsym matches the exact symbol string: a
  // group_pixels exported with C++ linkage would be missed under its plain name.
  for (const char* internal : {"group_pixels", "_Z12group_pixelsPP11rect_recordPK9ImageDescPK6Rect16ii",
                               "append_fld", "_Z10append_fldPP7userfld", "classify_region"}) {
    EXPECT_EQ(lib.symbol(internal), nullptr) << internal;
  }
}

TEST(ExportedInterface, TheLoadedLibraryRunsAFieldRoundTrip) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  using Init = short (*)(const char*, const char*, short);
  using Create = userfld* (*)(userfld**);
  using FreeAll = void (*)(userfld**);
  using Close = void (*)();
  auto init = reinterpret_cast<Init>(lib.symbol("InitLayout"));
  auto create = reinterpret_cast<Create>(lib.symbol("create_userfld"));
  auto freeAll = reinterpret_cast<FreeAll>(lib.symbol("free_userfld_all"));
  auto close = reinterpret_cast<Close>(lib.symbol("CloseAlloc"));
  ASSERT_EQ(init("/nowhere", "/nowhere", 0), 1);
  userfld* list = nullptr;
  userfld* f = create(&list);
  ASSERT_NE(f, nullptr);
  // The list head is a sentinel, not a field: with one record the ring runs from list to f and
  // back to list.
  EXPECT_EQ(list->next, f);
  EXPECT_EQ(f->next, list);
  freeAll(&list);
  EXPECT_EQ(list, nullptr);
  close();
}

// A host that binds the field-list exports by their ordinals, as the control
// binds the library, tells a file read or written whole (1) from one that
// could not be: a missing file, a file cut short, a folder that is not there.
TEST(ExportedInterface, TheFieldListOrdinalsTellAFailureFromASuccess) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  using Init = short (*)(const char*, const char*, short);
  using Close = void (*)();
  using Create = userfld* (*)(userfld**);
  using FreeAll = void (*)(userfld**);
  using Load = short (*)(int*, userfld**, int, char*, std::uint16_t*);
  using Save = short (*)(int*, userfld*, char*, std::uint16_t);
  auto byOrdinal = reinterpret_cast<void (*(*)(int))()>(lib.symbol("vulay30_by_ordinal"));
  ASSERT_NE(byOrdinal, nullptr);
  auto init = reinterpret_cast<Init>(byOrdinal(40));
  auto close = reinterpret_cast<Close>(byOrdinal(41));
  auto create = reinterpret_cast<Create>(byOrdinal(50));
  auto freeAll = reinterpret_cast<FreeAll>(byOrdinal(52));
  auto load = reinterpret_cast<Load>(byOrdinal(13));
  auto save = reinterpret_cast<Save>(byOrdinal(14));
  ASSERT_EQ(init("/nowhere", "/nowhere", 0), 1);
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "field_list_ordinals";
  // Files left by an earlier run that stopped at an ASSERT would otherwise still be there for this
  // one.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string good = (dir / "page.lyt").string();
  std::string noFolder = (dir / "none" / "page.lyt").string();
  std::string missing = (dir / "missing.lyt").string();
  std::string cut = (dir / "cut.lyt").string();
  char text[256] = "memo";
  int* textArg = reinterpret_cast<int*>(text);

  userfld* areas = nullptr;
  userfld* area = create(&areas);
  ASSERT_NE(area, nullptr);
  area->right = 100;
  area->bottom = 50;
  EXPECT_EQ(save(textArg, areas, good.data(), 7), 1);
  // Saving does not create folders: the missing one is answered with -121 and is still absent
  // afterwards.
  EXPECT_EQ(save(textArg, areas, noFolder.data(), 7), -121);
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
  {
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(good)), '\0');
    std::FILE* in = std::fopen(good.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    std::FILE* out = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Ten bytes short of the saved length, so the file opens well but ends early; the loader tells
    // that (-123) from a file it cannot open (-121).
    std::fwrite(bytes.data(), 1, bytes.size() - 10, out);
    std::fclose(out);
  }

  const struct {
    const char* name;
    std::string* file;
    short answer;
    int records;
  } loads[] = {{"a missing file", &missing, -121, 0}, {"a file cut short", &cut, -123, 0}, {"a whole file", &good, 1, 1}};
  for (const auto& l : loads) {
    SCOPED_TRACE(l.name);
    userfld* list = nullptr;
    std::uint16_t word = 0;
    EXPECT_EQ(load(textArg, &list, 1, l.file->data(), &word), l.answer);
    int records = 0;
    if (list != nullptr)
      for (const userfld* f = list->next; f != list; f = f->next) ++records;
    EXPECT_EQ(records, l.records);
    freeAll(&list);
  }
  freeAll(&areas);
  close();
  std::filesystem::remove_all(dir);
}

// A host reads through the loaded library, closes it and exits: the models
// the reading loaded are ended at exit, after the library's own state (whose
// engines were made before the first model) has handed them back. Under the
// sanitizers a model handed to an already destroyed store fails the exit.
[[noreturn]] void readCloseAndExit() {
  // std::exit does not destroy automatic objects, so this Library never calls dlclose and the
  // library is still loaded when the exit handlers run.
  Library lib;
  // _Exit skips the exit handlers, so the codes 2, 3 and 4 name the step that failed without the
  // teardown under test running as well.
  if (lib.handle() == nullptr) std::_Exit(2);
  using Init = short (*)(const char*, const char*, short);
  using Rotate = short (*)(void*, short, std::uint16_t, std::uint16_t);
  using Close = void (*)();
  auto init = reinterpret_cast<Init>(lib.symbol("InitLayout"));
  auto rotate = reinterpret_cast<Rotate>(lib.symbol("AutoRotatePaper"));
  auto close = reinterpret_cast<Close>(lib.symbol("CloseAlloc"));
  const std::string folder = ::testing::TempDir();
  if (init(folder.c_str(), folder.c_str(), 1) != 1) std::_Exit(3);
  // Rows of L-shaped marks: enough character-sized samples in every cell
  // that the way-up vote reads them through both engines.
  constexpr int kWidth = 1600, kHeight = 1200, kRowBytes = kWidth / 8;
  // One bit per pixel, the leftmost pixel in the highest bit: x = 101 falls in byte 12 of its row
  // as 0x80 >> 5 = 0x04.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kRowBytes) * kHeight, 0);
  auto fill = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) bits[static_cast<std::size_t>(y) * kRowBytes + x / 8] |= 0x80 >> (x % 8);
  };
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 30; ++c) {
      // fill() has no bounds check, so the marks have to fit: the last one starts at x = 1405, y =
      // 910 and reaches 1430 and 945, inside the 1600 by 1200 page.
      const int x = 100 + c * 45, y = 100 + r * 90;
      fill(x, y, 5, 36);
      fill(x, y + 31, 24, 5);
      fill(x + 10 + (c % 3) * 3, y + 12, 10, 5);
    }
  if (rotate(bits.data(), kWidth, kHeight, 300) < 0) std::_Exit(4);
  close();
  std::exit(0);
}

TEST(ExportedInterface, AHostThatReadsClosesAndExitsLeavesTheHeapSound) {
  if (!std::filesystem::exists("/usr/share/tesseract-ocr/5/tessdata/jpn.traineddata"))
    GTEST_SKIP() << "no Japanese model installed";
  // The threadsafe style starts the test binary afresh for the child instead of going on from a
  // fork, so the state of earlier tests is not part of the exit being judged.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(readCloseAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
