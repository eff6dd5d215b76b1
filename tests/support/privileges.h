// For tests: running part of the program as an unprivileged user. The superuser may read and
// write any file, which hides what an ordinary user meets (a file that cannot be read, a folder
// that cannot be written); the machine that runs the tests often runs them as the superuser.
#pragma once

#include <functional>
#include <string>

namespace plat {

// The user the body runs as when this process is the superuser: "nobody".
constexpr unsigned kUnprivilegedId = 65534;

// Runs body in a child process without the superuser's privileges (as kUnprivilegedId when this
// process has them, as this process's own user otherwise) and returns the body's result (0 to
// 255; 255 when it ended the program or threw). -1 when no such child could be made.
int RunUnprivileged(const std::function<int()>& body);

// Makes a file or folder (Linux path) belong to the user RunUnprivileged runs as; nothing to do
// when this process is not the superuser. False when it could not be done.
bool GiveToUnprivilegedUser(const std::string& linuxPath);

}  // namespace plat
