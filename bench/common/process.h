#pragma once
// Shared by the benchmarks: memory figures of this process and running a copy of
// the benchmark as a child, so that each measurement has a peak of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

// A field of /proc/self/status in kilobytes (VmHWM: peak resident, VmRSS: now);
// 0 where the system does not say.
inline long StatusKilobytes(const char* field) {
  long kb = 0;
#ifdef __linux__
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
    std::fclose(f);
  }
#else
  (void)field;
#endif
  return kb;
}

// The standard output of a command (empty when it could not run).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
#ifdef _WIN32
  FILE* p = _popen(command.c_str(), "r");
#else
  FILE* p = popen(command.c_str(), "r");
#endif
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
#ifdef _WIN32
  _pclose(p);
#else
  pclose(p);
#endif
  return out;
}

// 64-bit FNV-1a over raw bytes, for comparing large outputs between runs and targets.
struct Digest {
  unsigned long long h = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  }
};

} // namespace bench
