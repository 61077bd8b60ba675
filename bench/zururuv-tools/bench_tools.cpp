// Times the heaviest text tools on texts of 2.5, 5 and 10 MB (UTF-16 bytes) side by side,
// so that the growth with the size shows: each must be linear or n log n.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "text/crc32.h"
#include "text/text_tools.h"

namespace {

// Lines of 0 to 79 letters and blanks; about one line in four repeats an earlier one.
std::u16string MakeText(std::size_t bytes) {
  std::u16string text;
  text.reserve(bytes / 2 + 100);
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  while (text.size() * 2 < bytes) {
    const std::uint32_t r = next();
    if ((r >> 28) < 4) {
      // Repeat one of a small set of lines.
      text += u"repeated line number ";
      text += char16_t(u'a' + (r >> 8) % 26);
    } else {
      const std::size_t len = (r >> 8) % 80;
      for (std::size_t i = 0; i < len; ++i) {
        const std::uint32_t c = next() >> 24;
        text += c < 40 ? u' ' : char16_t(u'a' + c % 26);
      }
    }
    text += u"\r\n";
  }
  return text;
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of three runs.
template <typename F>
double Best(F&& f) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) best = std::min(best, Seconds(f));
  return best;
}

} // namespace

int main() {
  const std::size_t sizes[] = {2500000, 5000000, 10000000};
  std::printf("%-16s %12s %12s %12s %10s\n", "tool", "2.5 MB ms", "5 MB ms", "10 MB ms", "10/2.5");
  const char* names[] = {"Unique Lines", "Replace All", "Replace NoCase", "Reverse Lines", "Reverse Text", "Crc32"};
  double t[6][3];
  std::size_t sink = 0;
  for (int s = 0; s < 3; ++s) {
    const std::u16string text = MakeText(sizes[s]);
    std::u16string out;
    t[0][s] = Best([&] {
      UniqueLines(text, out);
      sink += out.size();
    });
    t[1][s] = Best([&] {
      ReserveText(out, ReplacedLength(text, u"line", u"LINE!", true));
      ReplaceAll(text, out, u"line", u"LINE!", true);
      sink += out.size();
    });
    t[2][s] = Best([&] {
      ReserveText(out, ReplacedLength(text, u"Repeated", u"r", false));
      ReplaceAll(text, out, u"Repeated", u"r", false);
      sink += out.size();
    });
    t[3][s] = Best([&] {
      ReverseLines(text, out);
      sink += out.size();
    });
    std::u16string copy = text;
    t[4][s] = Best([&] {
      ReverseText(copy);
      sink += copy[0];
    });
    t[5][s] = Best([&] { sink += Crc32(text); });
  }
  for (int k = 0; k < 6; ++k)
    std::printf("%-16s %12.2f %12.2f %12.2f %10.2f\n", names[k], t[k][0] * 1e3, t[k][1] * 1e3, t[k][2] * 1e3,
                t[k][2] / t[k][0]);
  // Worst case for the search: a pattern that almost matches everywhere.
  const std::u16string as(5000000, u'a');
  const std::u16string pattern = std::u16string(1000, u'a') + u"b";
  const double worst = Best([&] { sink += ReplacedLength(as, pattern, u"x", false); });
  std::printf("%-16s %12s %12s %12.2f   (10 MB of 'a', pattern of 1000 'a' and 'b')\n", "Replace worst", "", "",
              worst * 1e3);
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
