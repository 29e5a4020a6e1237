#pragma once
// The first rows of a source (at most 10), one list of cell texts per row in source column order.
#include <string>
#include <vector>

using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;
