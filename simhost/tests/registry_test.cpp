/*
 * Seeds registry keys from .reg text through simhost::seedRegistry and reads them back through the
 * simreg calls. It checks that key paths and value names ignore case, that values come back as
 * their raw bytes with their type, and that malformed text is refused with the number of the line
 * at fault. Each test deletes its SimhostTest keys at the end, so that no state carries over to
 * later runs.
 */
#include <gtest/gtest.h>
#include <string>
#include "simhost/registry.h"
#include "simhost/testapi.h"

namespace {

// The same checks run against the stand-in (Linux) and the Win32 registry (Wine).
TEST(Registry, SeededValuesReadBackAsRawBytes) {
  // One value of each kind: a plain string, a dword, a hex(1) string with an odd byte count, a hex
  // value continued on a second line by a trailing backslash, and a string with escaped quotes and
  // an escaped backslash.
  const std::string reg =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\SimhostTest\\Sarvik]\r\n"
      "\"language\"=\"DU\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\SimhostTest\\settings]\r\n"
      "\"count\"=dword:0000002a\r\n"
      "\"odd\"=hex(1):41,00,42\r\n"
      "\"long\"=hex:41,00,42,00,\\\r\n  43,00\r\n"
      "\"quote\"=\"a \\\"b\\\" \\\\ c\"\r\n";
  std::wstring error;
  ASSERT_TRUE(simhost::seedRegistry(reg, &error)) << std::string(error.begin(), error.end());

  simreg::Key key = nullptr;
  ASSERT_EQ(simreg::openKey(simreg::LocalMachine, L"software\\simhosttest\\SARVIK", &key), simreg::kSuccess)
      << "key paths ignore case";
  unsigned long type = 0, size = 0;
  // With a null buffer only the type and size are filled in: "DU" is two UTF-16 units plus a
  // terminator, so 6 bytes.
  ASSERT_EQ(simreg::queryValue(key, L"LANGUAGE", &type, nullptr, &size), simreg::kSuccess);
  EXPECT_EQ(type, simreg::kString);
  EXPECT_EQ(size, 6u) << "UTF-16 bytes with the terminator";
  unsigned char buf[64];
  // A 4-byte buffer is too small for 6 bytes, so the call answers kMoreData and sets size to the 6
  // bytes it needs.
  size = 4;
  EXPECT_EQ(simreg::queryValue(key, L"language", &type, buf, &size), simreg::kMoreData);
  EXPECT_EQ(size, 6u);
  size = sizeof buf;
  ASSERT_EQ(simreg::queryValue(key, L"language", &type, buf, &size), simreg::kSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), std::string("D\0U\0\0\0", 6));
  EXPECT_EQ(simreg::queryValue(key, L"missing", &type, buf, &size), simreg::kNotFound);
  EXPECT_EQ(simreg::closeKey(key), simreg::kSuccess);

  ASSERT_EQ(simreg::openKey(simreg::CurrentUser, L"Software\\SimhostTest\\settings", &key), simreg::kSuccess);
  size = sizeof buf;
  ASSERT_EQ(simreg::queryValue(key, L"count", &type, buf, &size), simreg::kSuccess);
  EXPECT_EQ(type, simreg::kDword);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buf[0], 0x2a);
  size = sizeof buf;
  ASSERT_EQ(simreg::queryValue(key, L"odd", &type, buf, &size), simreg::kSuccess);
  EXPECT_EQ(type, simreg::kString);
  EXPECT_EQ(size, 3u) << "an odd byte count is kept";
  size = sizeof buf;
  ASSERT_EQ(simreg::queryValue(key, L"long", &type, buf, &size), simreg::kSuccess);
  // 41,00,42,00 on the first line and 43,00 on the continued one make 6 bytes.
  EXPECT_EQ(size, 6u) << "continued hex lines";
  size = sizeof buf;
  ASSERT_EQ(simreg::queryValue(key, L"quote", &type, buf, &size), simreg::kSuccess);
  EXPECT_EQ(size, 2u * 10) << "a \"b\" \\ c: nine characters and the terminator";
  simreg::closeKey(key);

  EXPECT_EQ(simreg::openKey(simreg::CurrentUser, L"Software\\SimhostTest\\absent", &key), simreg::kNotFound);
  ASSERT_EQ(simreg::createKey(simreg::CurrentUser, L"Software\\SimhostTest\\made", &key), simreg::kSuccess);
  // U+00E9 is stored as the UTF-16 bytes E9 00 followed by a two-byte terminator, so 4 bytes.
  // Reading it as "V" shows that value names ignore case.
  EXPECT_EQ(simreg::setString(key, L"v", L"\u00e9"), simreg::kSuccess);
  size = sizeof buf;
  EXPECT_EQ(simreg::queryValue(key, L"V", &type, buf, &size), simreg::kSuccess);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buf[0], 0xE9);
  simreg::closeKey(key);

  // Deleting the SimhostTest parent also removes the "made" key below it, as the next check shows.
  simhost::deleteRegistryKey(simreg::LocalMachine, L"Software\\SimhostTest");
  simhost::deleteRegistryKey(simreg::CurrentUser, L"Software\\SimhostTest");
  EXPECT_EQ(simreg::openKey(simreg::CurrentUser, L"Software\\SimhostTest\\made", &key), simreg::kNotFound);
}

// Each text must be refused, and its error must contain the expected "line N: ..." phrase; only
// that phrase is matched, so the error may carry more text.
TEST(Registry, MalformedRegTextIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const wchar_t* error;
  } cases[] = {
      {"REGEDIT4\n\"x\"=\"y\"\n", L"line 2: value outside a key"},
      {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", L"line 2: unknown root"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\SimhostTest]\n\"x\"=dword:xyz\n", L"line 3: bad dword"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\SimhostTest]\n\"x\"=\"open\n", L"line 3: unterminated string"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\SimhostTest\n", L"line 2: \"]\" missing"},
  };
  for (const auto& c : cases) {
    std::wstring error;
    EXPECT_FALSE(simhost::seedRegistry(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::wstring::npos) << std::string(error.begin(), error.end());
  }
  // Removes any key that the refused texts opened before they failed.
  simhost::deleteRegistryKey(simreg::CurrentUser, L"Software\\SimhostTest");
}

} // namespace
