/*
 * Derives the line and page counts from printer metrics, and maps an index in the print sequence
 * to a page number.
 */
#include "text/print_layout.h"

#include <algorithm>

PrintLayout ComputePrintLayout(const PrintMetrics& m, int32_t lineCount) {
  PrintLayout layout;
  const int64_t height = static_cast<int64_t>(m.charHeight) + m.externalLeading;
  layout.lineHeight = static_cast<int32_t>(std::clamp<int64_t>(height, 1, INT32_MAX));
  const int32_t width = std::max<int32_t>(m.averageCharWidth, 1);
  layout.charsPerLine = std::max<int32_t>(m.horizontalResolution / width, 1);
  layout.linesPerPage = std::max<int32_t>(m.verticalResolution / layout.lineHeight, 1);
  const int64_t lines = std::max<int32_t>(lineCount, 0);
  // A ceiling division: 130 lines at 60 per page give (60 + 129) / 60 = 3 pages, and zero lines
  // give 0.
  layout.pages = static_cast<int32_t>((layout.linesPerPage + lines - 1) / layout.linesPerPage);
  return layout;
}

int64_t PrintedPageCount(int32_t pages, int32_t copies) {
  return pages <= 0 ? 0 : static_cast<int64_t>(pages) * std::max<int32_t>(copies, 1);
}

int32_t PrintedPageAt(int64_t k, int32_t pages, int32_t copies, bool collate) {
  copies = std::max<int32_t>(copies, 1);
  // Collated, the index cycles through the pages; otherwise each page repeats copies times in a
  // row.
  return static_cast<int32_t>(collate ? k % pages : k / copies);
}
