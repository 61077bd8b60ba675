// Bitmaps compiled into a Windows module by its resource script.
#include <cstddef>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace simhost::detail {

const void* moduleBitmap(void* module, int id, size_t* size) {
#if defined(_WIN32)
  // Only the handle of a loaded module is looked into; any other token holds nothing.
  HMODULE owner = nullptr;
  if (!module || id <= 0 || id > 0xFFFF ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(module), &owner) ||
      owner != static_cast<HMODULE>(module))
    return nullptr;
  HRSRC found = FindResourceW(owner, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2)); // RT_BITMAP
  HGLOBAL loaded = found ? LoadResource(owner, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes && size) *size = SizeofResource(owner, found);
  return bytes;
#else
  (void)module, (void)id, (void)size;
  return nullptr;
#endif
}

} // namespace simhost::detail
