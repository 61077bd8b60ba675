// A second instance for the test of the filter mutex: saves the settings with
// one filter into the registry sandbox named on its command line.
//   zururuv_settings_peer <sandbox path>
#include "registry_sandbox.h"
#include "win/settings/settings_registry.h"

namespace {
const wchar_t* Name(int slot) { return slot == 0 ? L"peer" : nullptr; }
const wchar_t* Command(int slot) { return slot == 0 ? L"peer-command" : nullptr; }
const wchar_t* Description(int slot) { return slot == 0 ? L"peer-description" : nullptr; }
} // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !EnterRegistrySandbox(argv[1])) return 2;
  SettingsStorageHooks hooks{};
  hooks.getFilterName = Name;
  hooks.getFilterCommand = Command;
  hooks.getFilterDescription = Description;
  SetSettingsStorageHooks(hooks);
  SetDefaultSettings();
  return SaveSettingsToRegistry(1) ? 0 : 1;
}
