#pragma once
// One fixture per benchmark program, shared by its benchmarks: made at its
// first use and ended by EndSharedFixtures, which the main of the widget
// benchmarks calls while the application still exists. A fixture that holds
// widgets must not outlive the application (a function's static would end
// after main has returned), and its temporary folders go with it.
//
//   SharedFixture<T>    the fixture of type T, made on first use
//   EndSharedFixtures   ends them, the last made first

#include <functional>
#include <memory>
#include <vector>

namespace benchfixture {

inline std::vector<std::function<void()>>& Ends() {
  static std::vector<std::function<void()>> ends;
  return ends;
}

template <class T>
T& SharedFixture() {
  static std::unique_ptr<T> fixture;
  if (!fixture) {
    fixture = std::make_unique<T>();
    Ends().push_back([] { fixture.reset(); });
  }
  return *fixture;
}

inline void EndSharedFixtures() {
  std::vector<std::function<void()>>& ends = Ends();
  while (!ends.empty()) {
    const std::function<void()> end = std::move(ends.back());
    ends.pop_back();
    end();
  }
}

}  // namespace benchfixture
