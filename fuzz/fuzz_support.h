#pragma once
// Helpers shared by the fuzz targets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fuzzer/FuzzedDataProvider.h>

namespace fuzzsupport {

// A double from the next eight bytes as they stand: NaN, infinities and subnormals included.
inline double rawDouble(FuzzedDataProvider& in) {
  unsigned char bytes[sizeof(double)] = {};
  in.ConsumeData(bytes, sizeof bytes);
  double d;
  std::memcpy(&d, bytes, sizeof d);
  return d;
}

// A finding that is not a crash by itself: reported as one so that the fuzzer stops on it.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  std::abort();
}

inline std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  return s;
}

} // namespace fuzzsupport
