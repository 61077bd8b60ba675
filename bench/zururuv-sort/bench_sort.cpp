// Sorts 1e6 lines with SortLines and, in the same run, the same lines with GNU sort under the C
// locale (byte order, which is code order for these ASCII lines), for three kinds of key on which
// the two orders coincide: whole lines, a TAB column kept stable (-s), and numbers without
// leading zeros (-n, -s). The outputs are compared line for line before any time is printed.
// GNU sort is timed as a whole process (reading and writing a file in /tmp); SortLines is timed
// from the text in memory, splitting and joining included.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "text/sort_lines.h"

namespace {

std::uint32_t g_seed = 2024;
std::uint32_t Next() { return g_seed = g_seed * 1664525u + 1013904223u; }

// Lines "<number>\t<word>\t<word>": the number from 1 up without leading zeros, words of 3 to 12
// letters; a few lines repeat.
std::string MakeLines(std::size_t count) {
  std::string text;
  text.reserve(count * 24);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t r = Next();
    text += std::to_string(1 + (r >> 8) % 5000000u);
    for (int w = 0; w < 2; ++w) {
      text += '\t';
      const std::size_t len = 3 + (Next() >> 24) % 10;
      for (std::size_t k = 0; k < len; ++k) text += static_cast<char>('a' + (Next() >> 24) % 26);
    }
    text += '\n';
  }
  return text;
}

std::u16string ToEditText(const std::string& lf) {
  std::u16string text;
  text.reserve(lf.size() + lf.size() / 20);
  for (char c : lf) {
    if (c == '\n') text += u'\r';
    text += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  if (text.size() >= 2) text.resize(text.size() - 2); // no line end after the last line
  return text;
}

std::string FromEditText(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r') out += static_cast<char>(c);
  return out + "\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int rounds = 3;
  const std::string dir = "/tmp/bench_zururuv_sort." + std::to_string(getpid());
  if (std::system(("mkdir -p " + dir).c_str()) != 0) return 1;
  const std::string in = dir + "/lines.txt", out = dir + "/sorted.txt";
  const std::string lines = MakeLines(count);
  std::ofstream(in, std::ios::binary) << lines;
  const std::u16string text = ToEditText(lines);

  auto column = [](int c, bool numbers) {
    SortKey k;
    k.sorts = 1;
    k.column = c;
    k.delimiters = u"\t";
    k.asNumbers = numbers;
    return k;
  };
  SortKey whole;
  whole.sorts = 1;
  struct Case {
    const char* name;
    SortKey key;
    const char* options;
  } cases[] = {
      {"whole lines", whole, ""},
      {"column 2 (text)", column(1, false), "-s -t '\t' -k2,2"},
      {"column 1 (numbers)", column(0, true), "-s -t '\t' -k1,1n"},
  };
  std::printf("%zu lines, %.1f MB as UTF-8; best of %d rounds, alternating\n", count, lines.size() / 1e6, rounds);
  std::printf("%-20s %14s %18s %18s %10s %10s\n", "key", "SortLines s", "sort 1 thread s", "sort parallel s", "ratio 1",
              "ratio par");
  for (const Case& c : cases) {
    const SortKey keys[kSortKeyLevels] = {c.key, {}, {}};
    double ours = 1e9, gnu1 = 1e9, gnuPar = 1e9;
    std::u16string sorted;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      if (!SortLines(text, sorted, keys)) return 1;
      ours = std::min(ours, Seconds(t0));
      for (int parallel = 0; parallel < 2; ++parallel) {
        const std::string command =
            std::string("LC_ALL=C sort ") + (parallel ? "" : "--parallel=1 ") + c.options + " -o " + out + " " + in;
        t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return 1;
        (parallel ? gnuPar : gnu1) = std::min(parallel ? gnuPar : gnu1, Seconds(t0));
      }
    }
    if (FromEditText(sorted) != ReadFile(out)) {
      std::printf("%-20s outputs differ\n", c.name);
      return 1;
    }
    std::printf("%-20s %14.3f %18.3f %18.3f %10.2f %10.2f\n", c.name, ours, gnu1, gnuPar, gnu1 / ours, gnuPar / ours);
  }
  std::printf("ratio = GNU sort time / SortLines time (above 1: SortLines is faster)\n");
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
