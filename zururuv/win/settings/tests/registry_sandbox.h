// A private HKEY_CURRENT_USER for registry tests: a fresh key under the real
// one, put in its place for this process with RegOverridePredefKey.
#pragma once

#include <windows.h>

#include <string>

class RegistrySandbox {
public:
  RegistrySandbox() {
    static int counter = 0;
    path_ = L"Software\\ZururuvTests\\sandbox-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    ok_ = key_ && RegOverridePredefKey(HKEY_CURRENT_USER, key_) == ERROR_SUCCESS;
  }
  ~RegistrySandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (key_) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  bool ok() const { return ok_; }
  // The sandbox's path under the real HKEY_CURRENT_USER (for another process).
  const std::wstring& path() const { return path_; }

private:
  std::wstring path_;
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// Puts the sandbox at path (under the real HKEY_CURRENT_USER) in place of it.
inline bool EnterRegistrySandbox(const wchar_t* path) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  return RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
}
