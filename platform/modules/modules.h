// The parts of this layer that need the heavy system libraries (the window and the sound on SDL,
// the espeak-ng library, the speech server's client, the braille daemon's client) are shared
// modules of our own, loaded the first time one of their functions is needed, so that a program
// that never opens a window or speaks through those engines does not pay for loading them.
//
// A module is found by absolute path only: a program that runs from its build folder (the folder
// holds CMakeCache.txt) takes the modules beside it, any other only those in ../lib/hexafala
// beside it, where it was installed. A module is loaded only when its file and every folder
// above it belong to the superuser or to this user and no one else may write them (a folder
// with the sticky bit above it, as /tmp, is fine), and when the file holds every segment its
// header names; otherwise it is taken as missing, and nothing of it runs. It is never unloaded.
// Its code calls this layer's own functions in the executable (the executables export their
// symbols), so it shares the message queue, the clock and every module state.
//
// Each module hands over one object implementing its interface (SdlLibrary in sdl_frontend.h,
// EspeakLibrary in espeak_voice.h, SpeechdLibrary in speechd_client.h, BrailleLibrary in
// brlapi_display.h; see module_entry.h), reached through one accessor each (Sdl(), Espeak(),
// Speechd(), Braille()). Until the module is loaded, and when it cannot be, the accessor gives
// the executable's own object (module_access.cpp), which answers as when the library or its
// daemon is missing.
#pragma once

#include <string>

namespace plat::modules {

enum class Module { Sdl, Espeak, Speechd, Braille, Atspi, Count };

// The module's file name ("hexafala_sdl.so"...).
const char* FileName(Module m);

// The module's object, loading the module on first use; null when it cannot be loaded (then
// error, when given, says why, in Windows-1252). A module that failed is not tried again.
void* Load(Module m, std::string* error = nullptr);
// The object when the module is loaded already; null otherwise (nothing is loaded).
void* IfLoaded(Module m);

// For tests: look for the modules in this folder only ("" gives back the usual search), and
// forget the objects loaded or refused so far so that the next use looks again. A module already
// loaded stays in memory.
void UseFolderForTests(const std::string& folder);

}  // namespace plat::modules
