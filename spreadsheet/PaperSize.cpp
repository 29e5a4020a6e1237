/*
 * Maps a numeric paper-size code to a page width and height in millimetres through a fixed
 * 91-entry table indexed by the code. Each entry stores its size in its own unit, flagged per
 * entry, and PaperSizeOfCode converts inch entries on the way out, so a true return always gives
 * millimetres.
 */
#include "spreadsheet/PaperSize.h"

namespace {

// One table entry holds width and height in the entry's own unit; inches flags values that must be
// multiplied by 25.4.
struct PaperSize {
  double w, h;
  bool inches;
};

// Sizes as the format defines them: inches for the American papers, millimetres for the others.
constexpr PaperSize kPaper[91] = {
    {0, 0, false},      {8.5, 11, true},     {8.5, 11, true},    {11, 17, true},     {17, 11, true},
    {8.5, 14, true},    {5.5, 8.5, true},    {7.25, 10.5, true}, {297, 420, false},  {210, 297, false},
    {210, 297, false},  {148, 210, false},   {257, 364, false},  {182, 257, false},  {8.5, 13, true},
    {215, 275, false},  {10, 14, true},      {11, 17, true},     {8.5, 11, true},    {3.875, 8.875, true},
    {4.125, 9.5, true}, {4.5, 10.375, true}, {4.75, 11, true},   {5, 11.5, true},    {17, 22, true},
    {22, 34, true},     {34, 44, true},      {110, 220, false},  {162, 229, false},  {324, 458, false},
    {229, 324, false},  {114, 162, false},   {114, 229, false},  {250, 353, false},  {176, 250, false},
    {176, 125, false},  {110, 230, false},   {3.875, 7.5, true}, {3.625, 6.5, true}, {14.875, 11, true},
    {8.5, 12, true},    {8.5, 13, true},     {250, 353, false},  {100, 148, false},  {9, 11, true},
    {10, 11, true},     {15, 11, true},      {220, 220, false},  {0, 0, false},      {0, 0, false},
    {9.5, 12, true},    {9.5, 15, true},     {11.69, 18, true},  {236, 322, false},  {8.5, 11, true},
    {210, 297, false},  {9.5, 12, true},     {227, 356, false},  {305, 487, false},  {8.5, 12.69, true},
    {210, 330, false},  {148, 210, false},   {182, 257, false},  {322, 445, false},  {174, 235, false},
    {201, 276, false},  {420, 594, false},   {297, 420, false},  {322, 445, false},  {200, 148, false},
    {105, 148, false},  {0, 0, false},       {0, 0, false},      {0, 0, false},      {0, 0, false},
    {11, 8.5, true},    {420, 297, false},   {297, 210, false},  {210, 148, false},  {364, 257, false},
    {257, 182, false},  {148, 100, false},   {148, 200, false},  {148, 105, false},  {0, 0, false},
    {0, 0, false},      {0, 0, false},       {0, 0, false},      {128, 182, false},  {182, 128, false},
    {12, 11, true}};

} // namespace

bool PaperSizeOfCode(int code, double& width, double& height) {
  // The table has 91 entries, so 0 to 90 is the whole valid range. Entries of 0 x 0 are returned
  // as they are, with true.
  if (code < 0 || code > 90) return false;
  const PaperSize& p = kPaper[code];
  // Inch entries are converted at 25.4 mm per inch, so an entry of 2 inches gives 50.8 mm;
  // millimetre entries pass unchanged.
  width = p.inches ? p.w * 25.4 : p.w;
  height = p.inches ? p.h * 25.4 : p.h;
  return true;
}
