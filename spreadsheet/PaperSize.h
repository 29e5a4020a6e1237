#pragma once
// Excel's paper-size codes, as written by its 2003 XML and Office Open XML files.

// Page width and height in millimetres of a paper-size code from 0 to 90; codes that name no
// fixed size give 0 x 0. A code outside 0..90 returns false and leaves width and height alone.
bool PaperSizeOfCode(int code, double& width, double& height);
