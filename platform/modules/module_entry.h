// What a loadable module hands to the executable (see modules.h): one object implementing the
// module's interface (SdlLibrary, EspeakLibrary, SpeechdLibrary, BrailleLibrary, declared beside
// the module's functions). The module's entry point, hexafala_module_object, is given
// kModuleAbi and returns its object, or null when it was built for another layout of these
// interfaces.
#pragma once

#include <cstdint>

namespace plat {

constexpr uint32_t kModuleAbi = 2;
constexpr const char* kModuleEntry = "hexafala_module_object";
using ModuleEntry = void* (*)(uint32_t abi);

}  // namespace plat

// Defines a module's entry point, handing over one object of the given type, seen as the given
// interface. The object is made on the first call and never destroyed: an audio thread may still
// use it while the process ends.
#define HEXAFALA_MODULE_ENTRY(Interface, Type)                                           \
  extern "C" __attribute__((visibility("default"))) void* hexafala_module_object(       \
      uint32_t abi) {                                                                    \
    if (abi != ::plat::kModuleAbi) return nullptr;                                       \
    /* NOLINTNEXTLINE(bugprone-macro-parentheses): type names cannot take parentheses */ \
    static Interface* object = new Type;                                                 \
    return object;                                                                       \
  }
