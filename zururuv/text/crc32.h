// CRC-32 over UTF-16 text as its little-endian bytes, reflected polynomial 0xEDB88320,
// starting from 0 and without final inversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Builds the table on first use; later calls do nothing. Crc32 calls it itself.
void BuildCrcTable();
std::uint32_t Crc32(std::u16string_view text);
