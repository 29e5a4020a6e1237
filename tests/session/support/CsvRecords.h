#pragma once
// A reader of CSV text written from RFC 4180 alone, independent of the program's writers: fields
// in double quotes with doubled inner quotes, commas between fields, CR LF between records; a
// quoted field may hold commas, CR and LF.
#include <string>
#include <vector>

std::vector<std::vector<std::string>> ReadCsv(const std::string& Text);
