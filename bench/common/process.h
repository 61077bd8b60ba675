#pragma once
// Shared by the benchmarks: memory figures of this process, and running a copy of
// the benchmark or a measurement as a child, so that each has a peak of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#if defined(__linux__)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// Runs `measure` in a child process where there is fork, so that it starts from
// a fresh heap (no pages left mapped by an earlier measurement) and its peak
// memory is its own; its address space capped at `capGb` gigabytes and stopped
// after `timeout` seconds where asked (0: not). Answers its report, a plain
// record, or nothing when the child sent none, and then how it ended in `end`.
// Without fork the measurement runs in this process.
template <class R, class F>
std::optional<R> InChild(F measure, double capGb = 0, int timeout = 0, std::string* end = nullptr) {
#if defined(__linux__)
  int fd[2];
  if (pipe(fd) == 0) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(fd[0]);
      if (capGb > 0) {
        const rlim_t cap = static_cast<rlim_t>(capGb * 1024 * 1024 * 1024);
        const rlimit limit = {cap, cap};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (timeout > 0) alarm(static_cast<unsigned>(timeout));
      const R r = measure();
      const ssize_t written = write(fd[1], &r, sizeof r);
      _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fd[1]);
    R r{};
    const ssize_t got = read(fd[0], &r, sizeof r);
    close(fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got == static_cast<ssize_t>(sizeof r)) return r;
    if (end) {
      if (!WIFSIGNALED(status)) *end = "no report";
      else *end = WTERMSIG(status) == SIGALRM ? "stopped after the timeout" : "killed";
    }
    return std::nullopt;
  }
#endif
  (void)capGb;
  (void)timeout;
  (void)end;
  return measure();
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
