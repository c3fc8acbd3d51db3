/*
 * Drives the separate OCR application through numbered automation calls. Both roads get their
 * application object from StartLumora(), which tells the user why when there is none.
 * LumoraPageRecogniser keeps that object between Start() and Finish() and handles one page per
 * Load() and Recognise() pair. LumoraRecognizeList() instead loads every image, has them read in
 * one call and collects the texts by page number. The small helpers turn failed calls into plain
 * values, so the roads need no error codes of their own.
 */
#include "dialogs/ocr_sibling.h"

#include "dialogs/main_window.h"
#include "dialogs/paint_now.h"
#include "document/sibling_applications.h"

#include "platform/user_interaction.h"


namespace {

// A local static is built on first use, so setting a factory does not depend on the initialisation
// order of other files. It starts empty, which means the component registry is used.
LumoraFactory& factory() {
  static LumoraFactory f;
  return f;
}

// Calls go by these numbers without a name lookup, so they must match the application's own.
enum Id : int {
  kCurrentPage = 7, kPageCount = 8, kLanguage = 9, kDirection = 10, kForm = 11, kInsertCR = 12, kBlancOut = 13,
  kResolution = 14, kCharAttr = 16, kVisible = 24, kReset = 27, kAddImage = 32, kRecognisePage = 33,
  kPageText = 34, kPreparePage = 35, kQuit = 40, kRecogniseAll = 44, kClearPages = 52,
};

// Values travel as 16-bit integers and must fit that range.
void put(platform::DispatchObject& app, int id, int value) {
  const platform::Variant arg(static_cast<std::int16_t>(value));
  app.invoke(id, platform::DispatchKind::PropertyPut, {&arg, 1}, nullptr);
}

// A failed call or an unconvertible value reads as 0; for the page count that means no page is
// collected.
short getShort(platform::DispatchObject& app, int id) {
  platform::Variant result;
  std::int16_t value = 0;
  if (app.invoke(id, platform::DispatchKind::PropertyGet, {}, &result) != platform::kDispOk || !result.toShort(&value))
    return 0;
  return value;
}

// A failed call comes back as -1, which succeeded() takes for a failure just like a nonzero reply
// from the application.
platform::Variant call(platform::DispatchObject& app, int id, std::vector<platform::Variant> args = {}) {
  platform::Variant result;
  if (app.invoke(id, platform::DispatchKind::Method, args, &result) != platform::kDispOk) return platform::Variant(
      static_cast<std::int16_t>(-1));
  return result;
}

bool succeeded(const platform::Variant& v) {
  // Starts at -1, so only a real zero from the application can pass.
  std::int16_t value = -1;
  return v.toShort(&value) && value == 0;
}

std::string textOf(const platform::Variant& v) { return v.text() ? *v.text() : std::string(); }

void addImage(platform::DispatchObject& app, const std::string& path) {
  call(app, kAddImage, {platform::Variant(path), platform::Variant(static_cast<std::int16_t>(0)),
                        platform::Variant(static_cast<std::int16_t>(1))});
}

}  // namespace

void SetLumoraFactory(LumoraFactory f) { factory() = std::move(f); }

platform::ComponentPtr StartLumora(bool batchRoad) {
  // A running application holds its own pages and settings: it is never
  // driven from here behind the user's back.
  if (SiblingWindowExists(kOcrApplicationWindowClass)) {
    platform::messageBox("Lumoraが起動中です。\nLumoraを終了してから実行してください。", platform::Buttons::Ok,
                         platform::Icon::Warning);
    return nullptr;
  }
  platform::ComponentPtr app;
  // With a factory set the registry is not consulted; its result code is still judged by the same
  // checks below.
  if (!factory()) {
    platform::ComponentEntry entry;
    if (!platform::findComponent(kLumoraProgId, &entry)) {
      platform::messageBox("Lumoraが登録されていません", platform::Buttons::Ok, platform::Icon::Warning);
      return nullptr;
    }
  }
  const int code = factory() ? factory()(&app) : platform::createComponent(kLumoraProgId, &app);
  if (code == platform::kComponentNotRegistered) {
    platform::messageBox("Lumoraが登録されていません", platform::Buttons::Ok, platform::Icon::Warning);
    return nullptr;
  }
  // A zero code without an object is a failure too, so callers need only test the pointer.
  if (code != 0 || !app) {
    platform::messageBox(batchRoad ? "Lumoraが作成できません" : "Lumoraが起動できませんでした", platform::Buttons::Ok,
                         platform::Icon::Warning);
    return nullptr;
  }
  return app;
}

bool LumoraPageRecogniser::Start() {
  app_ = StartLumora(true);
  return app_ != nullptr;
}

// Needs a successful Start(), as app_ is dereferenced unchecked. The reply to adding the image is
// not looked at; Recognise() judges success by its own steps.
bool LumoraPageRecogniser::Load(const std::string& path) {
  put(*app_, kVisible, 0);
  put(*app_, kReset, 0);
  addImage(*app_, path);
  return true;
}

bool LumoraPageRecogniser::Recognise(int resolution, std::string* text) {
  put(*app_, kVisible, 0);
  put(*app_, kLanguage, params_.language);
  put(*app_, kForm, params_.form);
  put(*app_, kDirection, params_.letterDirection);
  put(*app_, kCharAttr, params_.charAttr);
  put(*app_, kInsertCR, params_.insertCRMode);
  put(*app_, kBlancOut, params_.blancOutMode);
  put(*app_, kResolution, resolution);
  put(*app_, kReset, 0);
  // Reading is skipped when preparing fails, and *text is left untouched on failure.
  if (!succeeded(call(*app_, kPreparePage)) || !succeeded(call(*app_, kRecognisePage))) return false;
  *text = textOf(call(*app_, kPageText));
  if (params_.halfWidth == 1) *text = ToHalfWidth(*text);
  // The pages go only after their text has been fetched.
  call(*app_, kClearPages);
  return true;
}

// Does nothing without an application, so it may follow a failed Start() or be called twice.
void LumoraPageRecogniser::Finish() {
  if (!app_) return;
  call(*app_, kQuit);
  app_.reset();
}

bool LumoraRecognizeList(const std::vector<std::string>& images, const OcrParams& params) {
  platform::ComponentPtr app = StartLumora(false);
  if (!app) return false;
  // The window the user came from is drawn before the sibling takes over.
  PaintNow(MainWindow());
  put(*app, kVisible, 1);
  for (const std::string& path : images) addImage(*app, path);
  put(*app, kCurrentPage, 1);
  put(*app, kLanguage, params.language);
  call(*app, kRecogniseAll);
  put(*app, kVisible, 0);
  const int count = getShort(*app, kPageCount);
  // Pages count from 1 and images from 0, so page 2 belongs to images[1]. The loop stops at the
  // smaller count: with 5 pages and 3 images, pages 4 and 5 are left out.
  for (int i = 1; i <= count && static_cast<std::size_t>(i) <= images.size(); ++i) {
    put(*app, kCurrentPage, i);
    std::string text = TrimSiblingText(textOf(call(*app, kPageText)));
    if (params.halfWidth == 1) text = ToHalfWidth(text);
    // A page without text gets no file. The function still returns true, which only says that the
    // application was started.
    if (!text.empty()) WriteOcrText(OcrTextPathOf(images[static_cast<std::size_t>(i) - 1]), text);
  }
  call(*app, kQuit);
  return true;
}
