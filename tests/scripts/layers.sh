#!/bin/bash
# The program's layers, checked on its sources. Run by ctest with: hexafala's path, the source
# folder, the build folder (only the source folder is used).
#
# Layers, lowest first; a file may include headers of its own layer and of the layers below:
#   platform   the only code that talks to the operating system (SDL, POSIX, threads, files)
#   console    the talking console: screen, keyboard, WAV engine, registry, configuration file
#   engines    the speech servers, one object per kind
#   speech     prompts, numbers, the phonetic translator, the diphone synthesizer, speaking text
#   editor     the line editor and the screen review
#   app        the consultation and the text reader
# platform/ headers may therefore be included from anywhere. Outside platform/ the only headers
# in angle brackets are those of the C++ standard library, without its threads and its file
# system (threads and files live in platform/). tools/, tests/ and bench/ may include anything.
#
# Before checking the sources, the checker is run on a small made-up tree holding one fault of
# each kind, and must find every one.
set -euo pipefail
src="${2:-$(cd "$(dirname "$0")/../.." && pwd)}"

LAYERS=(platform console engines speech editor app)

# C++ standard library headers allowed above platform/.
STD_HEADERS=" algorithm any array bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
 climits clocale cmath compare concepts cstdarg cstddef cstdint cstdio cstdlib cstring ctime
 cuchar cwchar cwctype deque exception format forward_list functional initializer_list iomanip
 ios iosfwd iostream istream iterator limits list locale map memory memory_resource new numbers
 numeric optional ostream queue random ranges ratio regex set source_location span sstream stack
 stdexcept streambuf string string_view system_error tuple type_traits typeindex typeinfo
 unordered_map unordered_set utility valarray variant vector version "

declare -A RANK
for i in "${!LAYERS[@]}"; do RANK[${LAYERS[$i]}]=$i; done

# Prints one line per fault found under the given root; the exit status is 0 either way.
check_tree() {
  local root="$1" layer file line header target own other
  for layer in "${LAYERS[@]}"; do
    [ -d "$root/$layer" ] || continue
    own=${RANK[$layer]}
    while IFS= read -r file; do
      while IFS= read -r line; do
        if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
          header="${BASH_REMATCH[1]}"
          if [ "$layer" != platform ] && [[ "$STD_HEADERS" != *" $header "* ]]; then
            echo "${file#"$root"/}: system or toolkit header <$header> outside platform/"
          fi
        elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
          header="${BASH_REMATCH[1]}"
          target="${header%%/*}"
          other=-1
          if [ -n "$target" ]; then other=${RANK[$target]:--1}; fi
          if [ "$target" = "$header" ] || [ "$other" -lt 0 ]; then
            echo "${file#"$root"/}: \"$header\" is not named by its layer folder"
          elif [ "$other" -gt "$own" ]; then
            echo "${file#"$root"/}: \"$header\" is in a higher layer ($target above $layer)"
          fi
        fi
      done < "$file"
    done < <(find "$root/$layer" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  done
}

fail() { echo "FAIL: $*"; exit 1; }

# The checker on a made-up tree: every fault of these files must be reported, the rest not.
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{platform,console,engines,speech,editor,app}
printf '#include <SDL2/SDL.h>\n#include <unistd.h>\n#include <thread>\n' > "$work/platform/ok.cpp"
printf '#include "platform/core/platform.h"\n#include <string>\n#include <vector>\n' > "$work/app/ok.cpp"
printf '#include "console/console.h"\n#include "engines/server.h"\n' > "$work/speech/ok.cpp"
printf '#include <SDL2/SDL.h>\n' > "$work/console/sdl.cpp"
printf '  #  include <sys/wait.h>\n' > "$work/editor/posix.cpp"
printf '#include <unistd.h>\n' > "$work/app/posix.h"
printf '#include <espeak-ng/speak_lib.h>\n' > "$work/engines/espeak.cpp"
printf '#include <brlapi.h>\n#include <libspeechd.h>\n' > "$work/engines/servers.cpp"
printf '#include <thread>\n#include <filesystem>\n' > "$work/speech/thread.cpp"
printf '#include "speech/config.h"\n' > "$work/console/up.cpp"
printf '#include "app/consultation.h"\n' > "$work/editor/up.h"
printf '#include "speech/prompts.h"\n' > "$work/engines/up.cpp"
printf '#include "config.h"\n#include "/tmp/x.h"\n' > "$work/speech/bare.cpp"
expected="app/posix.h: system or toolkit header <unistd.h> outside platform/
console/sdl.cpp: system or toolkit header <SDL2/SDL.h> outside platform/
console/up.cpp: \"speech/config.h\" is in a higher layer (speech above console)
editor/posix.cpp: system or toolkit header <sys/wait.h> outside platform/
editor/up.h: \"app/consultation.h\" is in a higher layer (app above editor)
engines/espeak.cpp: system or toolkit header <espeak-ng/speak_lib.h> outside platform/
engines/servers.cpp: system or toolkit header <brlapi.h> outside platform/
engines/servers.cpp: system or toolkit header <libspeechd.h> outside platform/
engines/up.cpp: \"speech/prompts.h\" is in a higher layer (speech above engines)
speech/bare.cpp: \"config.h\" is not named by its layer folder
speech/bare.cpp: \"/tmp/x.h\" is not named by its layer folder
speech/thread.cpp: system or toolkit header <filesystem> outside platform/
speech/thread.cpp: system or toolkit header <thread> outside platform/"
got=$(check_tree "$work" | sort)
[ "$got" = "$(sort <<< "$expected")" ] || fail "the checker itself: expected
$expected
found
$got"

# The sources.
[ -d "$src/platform" ] || fail "no sources in $src"
faults=$(check_tree "$src")
if [ -n "$faults" ]; then
  echo "$faults"
  fail "$(wc -l <<< "$faults") include(s) break the layers"
fi
echo "layers: every include keeps to its layer"
