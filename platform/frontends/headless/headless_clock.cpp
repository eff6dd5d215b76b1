// The headless front end's virtual clock: the local date and time it shows.
#include "platform/frontends/headless/headless_parts.h"

namespace plat::headless {

namespace {

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime VirtualClock::Local() const {
  uint64_t totalMs = baseMs + now / 1000;
  int64_t days = static_cast<int64_t>(totalMs / 86400000);
  uint64_t msOfDay = totalMs % 86400000;
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(msOfDay / 3600000);
  t.minute = static_cast<int>(msOfDay / 60000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  return t;
}

void VirtualClock::Set(int y, int mo, int d, int h, int mi, int s) {
  uint64_t days = static_cast<uint64_t>(DaysFromCivil(y, mo, d));
  baseMs = days * 86400000 + static_cast<uint64_t>(h * 3600 + mi * 60 + s) * 1000 - now / 1000;
}

}  // namespace plat::headless
