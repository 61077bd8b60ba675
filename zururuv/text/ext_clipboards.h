// The nine extended clipboards of the editor, independent of the system clipboard.
#pragma once

#include <string>
#include <string_view>

#include "text/settings.h"

class ExtClipboards {
public:
  // An empty text changes nothing and succeeds; false when the copy cannot be made (the slot
  // is then empty). Slots outside 0 to 8 are refused.
  bool Set(std::u16string_view text, int slot);
  bool Used(int slot) const { return Valid(slot) && used_[slot]; }
  // Null when the slot is empty.
  const char16_t* Text(int slot) const { return Used(slot) ? texts_[slot].c_str() : nullptr; }
  std::size_t Length(int slot) const { return Used(slot) ? texts_[slot].size() : 0; }
  void Clear();
  static bool Valid(int slot) { return slot >= 0 && slot < kExtClipboardCount; }

private:
  bool used_[kExtClipboardCount] = {};
  std::u16string texts_[kExtClipboardCount];
};
