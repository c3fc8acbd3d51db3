#include "recognition/recognition_engine.h"

namespace recognition {

// Out of line so that each interface has one home for its vtable.
JapaneseEngine::~JapaneseEngine() = default;
EnglishEngine::~EnglishEngine() = default;

bool JapaneseEngine::readAsNumber(const EngineImage&, const CharRect&, std::vector<RecognizedChar>&,
                                  std::span<const RecognizedChar>) {
  return false;
}

int EnglishEngine::readingConfidence(const EngineImage&, const CharRect&) { return -1; }
std::vector<RecognizedChar> EnglishEngine::readLine(const EngineImage&, const CharRect&) { return {}; }

}  // namespace recognition
