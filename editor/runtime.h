// The whole runtime back to its start state, in one call: the program's start and every test
// start from here.
#pragma once

namespace ed {

// Resets every module of the runtime, in the order they need: what the file lookups remember,
// the sound engine, the configuration, the voice, the speech layer, the speech server selection,
// the console (screen, keyboard, mouse), the magnifier, the line editor, the screen review, the
// shell and the power supply. A sound still playing is stopped first. The front end must be started.
void InitRuntime();

}  // namespace ed
