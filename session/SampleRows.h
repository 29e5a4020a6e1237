#pragma once
// The first rows of a source (at most 10), one list of cell texts per row in source column order.
#include <string>
#include <vector>

using TSampleRow = std::vector<std::string>;
using TSampleRows = std::vector<TSampleRow>;
// Beside each sampled text: the decimals its number shows when its cell's format fixes their
// count, -1 otherwise (TDataReader::GetCellDecimals). Empty for a source without formats.
using TSampleDecimals = std::vector<std::vector<int>>;
