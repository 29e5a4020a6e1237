/*
 * Builds the local time with milliseconds for log lines.
 */
#include "core/LogAppender.h"

#include <cstdio>
#include <ctime>

std::string LogTimeStamp(char timeSep, char msSep) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d%c%02d%c%02d%c%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, timeSep, tm.tm_min, timeSep, tm.tm_sec, msSep,
                static_cast<int>(ts.tv_nsec / 1000000));
  return buf;
}
