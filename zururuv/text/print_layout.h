// The page layout of a printout and the order in which its pages go to the printer. Pure code:
// the Win32 side measures the printer and prints.
#pragma once

#include <cstdint>

// What the printer tells about its default font and its page, in device pixels.
struct PrintMetrics {
  int32_t charHeight = 0;
  int32_t externalLeading = 0;
  int32_t averageCharWidth = 0;
  int32_t horizontalResolution = 0;
  int32_t verticalResolution = 0;
};

struct PrintLayout {
  int32_t lineHeight = 1;   // character height + external leading
  int32_t charsPerLine = 1; // horizontal resolution / average character width
  int32_t linesPerPage = 1; // vertical resolution / line height
  int32_t pages = 0;        // (lines per page + line count - 1) / lines per page
};

// The layout for lineCount lines. Degenerate metrics are clamped: the line height and the average
// character width count as at least one pixel, a page holds at least one line of at least one
// character, so nothing divides by zero and every line is printed.
PrintLayout ComputePrintLayout(const PrintMetrics& metrics, int32_t lineCount);

// The pages in the order they are printed, one at a time: the number of pages printed, and the
// k-th of them (0-based). With collate each copy is the whole document in page order, without it
// each page is printed copies times before the next. Copies below one count as one.
int64_t PrintedPageCount(int32_t pages, int32_t copies);
int32_t PrintedPageAt(int64_t k, int32_t pages, int32_t copies, bool collate);
