// The magnifier's settings (see magnifier.h).
#include "console/magnifier.h"

namespace con {

namespace {

Magnifier magnifier;

}  // namespace

Magnifier& MagnifierState() { return magnifier; }

void InitMagnifier() { magnifier = Magnifier{}; }

void SetMagnifierColours(int text, int background, int cursor) {
  magnifier.textColour = text;
  magnifier.backgroundColour = background;
  magnifier.cursorColour = cursor;
}

void CreateMagnifierFont(int row, int factor) {
  if (factor == 0) {
    magnifier.factor = 0;
    return;
  }
  magnifier.row = row;
  magnifier.factor = factor;
  magnifier.windowStart = 1;
}

}  // namespace con
