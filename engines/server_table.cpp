// Which server speaks for each kind (see servers.h). No server is built in yet: every kind is
// served by the do-nothing server, so no open succeeds and the built-in voice speaks.
#include "engines/servers.h"

namespace eng {

namespace {

struct Entry {
  int kind;
  const ServerOps& (*ops)();
};

// 5 and 54 both name the newer system voices; both stay listed so that stored configurations
// keep their meaning. Kinds not in the table are served as 5.
constexpr Entry kTable[] = {
    {3, NullServer},   // the text-to-speech front end
    {4, NullServer},   // the older system voices
    {5, NullServer},   // the newer system voices
    {54, NullServer},  // the newer system voices
};
constexpr int kDefaultKind = 5;

}  // namespace

const ServerOps& ServerOpsFor(int kind) {
  for (const Entry& e : kTable) {
    if (e.kind == kind) return e.ops();
  }
  return ServerOpsFor(kDefaultKind);
}

}  // namespace eng
