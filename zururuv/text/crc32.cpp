/*
 * Computes a CRC-32 of UTF-16 text with a table built once on first use and shared by every later
 * call.
 */
#include "text/crc32.h"

#include <array>

namespace {

std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1u) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    table[i] = v;
  }
  return table;
}

const std::array<std::uint32_t, 256>& Table() {
  static const std::array<std::uint32_t, 256> table = MakeTable();
  return table;
}

} // namespace

void BuildCrcTable() { (void)Table(); }

std::uint32_t Crc32(std::u16string_view text) {
  const auto& table = Table();
  std::uint32_t crc = 0;
  for (char16_t c : text) {
    // Each unit is fed as two bytes, low byte first, as its little-endian encoding.
    crc = table[(crc ^ (c & 0xFFu)) & 0xFFu] ^ (crc >> 8);
    crc = table[(crc ^ (c >> 8)) & 0xFFu] ^ (crc >> 8);
  }
  return crc;
}
