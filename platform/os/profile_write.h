// Writing profile (INI) files: keys changed in place, everything else kept byte for byte.
//
// A change names a section, a key and its new value (Windows-1252, as the program holds text).
// In the text of the file:
// - the first line of the key in the first section of that name is rewritten as "key=value",
//   keeping the key's spelling, the blanks before its "=" and the line's end;
// - a key the section lacks is added after the section's comment line that shows it (";KEY=...",
//   the way the shipped file lists its defaults), else after the section's last line that is not
//   blank;
// - a section the file lacks is added at its end, after a blank line;
// - removing a key drops its first line in that section (nothing else);
// - comments, blank lines, unknown sections and keys, their order and the byte order mark stay
//   as they were.
// Names are matched as the profile read matches them (letter case aside, blanks around them
// removed). The file keeps its own encoding: text that is valid UTF-8 stays UTF-8 (the value is
// converted), anything else is taken as Windows-1252. New lines end as the file's first line
// does (CR LF or LF; LF for an empty file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ProfileChange {
  std::string section, key, value;
  bool remove = false;
};

// The text with the changes made (see above).
std::string EditProfileText(std::string_view text, const std::vector<ProfileChange>& changes);

// Rewrites a profile file (Linux path) with the changes, as a whole: the new text is written to a
// new file beside it, flushed to the disk and renamed over the old one, which keeps its
// permissions; so the file is never seen half-written, and a failure leaves the old file as it
// was. When the file does not exist its text is taken from `startFrom` (a Linux path; empty for
// none). A symbolic link, a folder or anything but a regular file at the file's name is refused:
// nothing is ever written through a link. False with a message (Windows-1252, in Portuguese) in
// error when the file cannot be read or written.
bool WriteProfileFile(const std::string& linuxPath, const std::string& startFrom,
                      const std::vector<ProfileChange>& changes, std::string& error);

// Replaces the file (Linux path) with the bytes of another, the same way (beside, then renamed).
bool ReplaceFileWithCopy(const std::string& linuxPath, const std::string& from, std::string& error);

}  // namespace plat
