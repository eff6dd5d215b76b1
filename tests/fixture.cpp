/*
 * Initialises the wave engine, then the console, for headless tests.
 */
#include "tests/fixture.h"

#include "console/wave_engine.h"

namespace testing_support {

void HeadlessTest::InitModules() {
  wav::InitWaveEngine();
  con::InitConsole();
}

}  // namespace testing_support
