/*
 * Keeps one replaceable maker for new engines in a function-local static; while it is empty,
 * MakeImageEngine constructs a plain ImageEngine instead.
 */
#include "document/image_engine_startup.h"

#include "document/image_engine.h"

namespace {

std::function<std::unique_ptr<ImageEngine>()>& engineMaker() {
  static std::function<std::unique_ptr<ImageEngine>()> maker;
  return maker;
}

}  // namespace

std::unique_ptr<ImageEngine> MakeImageEngine() {
  return engineMaker() ? engineMaker()() : std::make_unique<ImageEngine>();
}

void SetImageEngineMaker(std::function<std::unique_ptr<ImageEngine>()> maker) { engineMaker() = std::move(maker); }
