#pragma once
// The registry as plug-ins reach it through the platform layer: the real Win32
// registry on Windows (64-bit view), an in-memory stand-in on Linux with the
// same value types, raw bytes and sizes (strings as UTF-16LE bytes).
#include <cstdint>
#include <string>
#include <vector>
#include "simhost/export.h"

namespace simreg {

enum Root { LocalMachine, CurrentUser };
using Key = void*;

// Win32 status values.
constexpr long kSuccess = 0;
constexpr long kNotFound = 2;      // ERROR_FILE_NOT_FOUND
constexpr long kInvalidHandle = 6; // ERROR_INVALID_HANDLE
constexpr long kMoreData = 234;    // ERROR_MORE_DATA
// Value types.
constexpr unsigned long kString = 1, kExpandString = 2, kBinary = 3, kDword = 4, kMultiString = 7;

// Opens a key for query access.
SIMHOST_API long openKey(Root root, const wchar_t* path, Key* key);
// Creates (or opens) a non-volatile key with full access.
SIMHOST_API long createKey(Root root, const wchar_t* path, Key* key);
// As RegQueryValueExW: `size` in bytes; with a null `data` only the size is
// reported; a buffer that is too small gives kMoreData and the needed size.
SIMHOST_API long queryValue(Key key, const wchar_t* name, unsigned long* type, unsigned char* data,
                            unsigned long* size);
SIMHOST_API long setString(Key key, const wchar_t* name, const wchar_t* value);
SIMHOST_API long closeKey(Key key);

} // namespace simreg

namespace simhost {

// Seeds the registry from .reg text (REGEDIT4 or version 5.00; UTF-8, ASCII or
// UTF-16LE with BOM): quoted strings, dword:, hex: and hex(n): values.
// False with a line-numbered reason in `error`.
SIMHOST_API bool seedRegistry(const std::string& regText, std::wstring* error = nullptr);
SIMHOST_API bool seedRegistryFile(const std::wstring& path, std::wstring* error = nullptr);
// One raw value (for odd cases: no terminator, odd byte counts).
SIMHOST_API bool setRegistryValue(simreg::Root root, const std::wstring& path, const std::wstring& name,
                                  unsigned long type, const std::vector<unsigned char>& bytes);
// Removes a key and everything below it.
SIMHOST_API void deleteRegistryKey(simreg::Root root, const std::wstring& path);

} // namespace simhost
