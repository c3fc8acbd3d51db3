/*
 * Records what the engine is shown of a line, and swaps the scripted engines into the library
 * state and out again. beginLine logs ink counts; the ScriptedEngines constructor installs both
 * engines over one shared log, and its destructor hands the library two nulls.
 */
#include "tests/layout/fake_engines.h"

#include "layout/library_state.h"
#include "recognition/cell_image.h"

#include <memory>

namespace layouttest {

std::int16_t ScriptedJapaneseEngine::beginLine(const recognition::EngineImage& image, const recognition::CharRect& line,
                                              recognition::LineDirection) {
  EngineLog::LineSight sight;
  sight.throughTurn = image.turnedFrom != nullptr;
  const recognition::CharRect r = recognition::clipToImage(image, line);
  for (int y = r.top; !r.empty() && y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      if (!recognition::inkAt(image, x, y)) continue;
      ++sight.ink;
      sight.shown += sight.throughTurn && image.turnedFrom->inkAt(x, y) ? 1 : 0;
    }
  log_.lines.push_back(sight);
  return 1;
}

ScriptedEngines::ScriptedEngines(std::int16_t loadResult) {
  auto j = std::make_unique<ScriptedJapaneseEngine>(log, loadResult);
  japanese = j.get();
  // Ownership of the engine moves to the library here, so the raw pointer is taken first and must
  // not be used once the engines are replaced.
  layout::setRecognitionEngines(std::move(j), std::make_unique<ScriptedEnglishEngine>(log));
}

ScriptedEngines::~ScriptedEngines() { layout::setRecognitionEngines(nullptr, nullptr); }

}  // namespace layouttest
