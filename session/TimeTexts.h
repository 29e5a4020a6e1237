#pragma once
// Texts of durations and points in time used by the run logs, progress displays and file names.
#include <string>

// "hh:mm:ss.zzz" with milliseconds, else "hh:mm:ss" (seconds rounded, halves to even).
std::string FormatElapsedTime(double Ms, bool WithMs);
// Elapsed / (Done / Total) - Elapsed; 0 when Done or Total is 0.
double EstimateRemainingTime(double Elapsed, double Done, double Total);
// Replaces "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any letter case) by the current
// time, read once; a text without "#" is left alone.
void ExpandDateTimePlaceholders(std::string& Text);
// The same with a given time (days since 1899-12-30).
void ExpandDateTimePlaceholdersAt(std::string& Text, double T);
std::string DateTimeToFileStamp(double T); // yyyy_mm_dd_hh_nn_ss
std::string DateTimeToDateText(double T);  // yyyy-mm-dd
std::string DateTimeToTimeText(double T);  // hh:nn:ss
std::string DateTimeToStdText(double T);   // yyyy-mm-dd hh:nn:ss
// The local time now, as days since 1899-12-30.
double NowDateTime();
// Milliseconds of a monotonic clock.
double TickMs();
