#include "document/image_engine_startup.h"

#include "document/image_engine.h"

namespace {

constexpr const char* kLoadFilters = "BMP,GIF,TIF,CMP,CUT,XBM,CAL,MPG,MAC,XPM,WMF,DIC,PNM,IMG,PCT,ICA";
constexpr const char* kExtraFilters = "PLT";

std::function<std::unique_ptr<ImageEngine>()>& engineMaker() {
  static std::function<std::unique_ptr<ImageEngine>()> maker;
  return maker;
}

}  // namespace

std::unique_ptr<ImageEngine> MakeImageEngine() {
  return engineMaker() ? engineMaker()() : std::make_unique<ImageEngine>();
}

void SetImageEngineMaker(std::function<std::unique_ptr<ImageEngine>()> maker) { engineMaker() = std::move(maker); }

void ApplyImageEngineSettings(ImageEngine& engine) {
  engine.SetAutoSize(false);
  engine.SetLoadFilters(16, 24, kLoadFilters);
  engine.SetExtraFilters(kExtraFilters);
}
