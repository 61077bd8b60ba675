/*
 * Keeps a copied text per slot, marked used only after the copy succeeds; Clear frees every slot's
 * memory.
 */
#include "text/ext_clipboards.h"

#include <new>

bool ExtClipboards::Set(std::u16string_view text, int slot) {
  if (!Valid(slot)) return false;
  if (text.empty()) return true;
  used_[slot] = false;
  texts_[slot].clear();
  try {
    texts_[slot].assign(text);
  } catch (const std::bad_alloc&) {
    // Swapping with an empty string releases the buffer as well as the text.
    std::u16string().swap(texts_[slot]);
    return false;
  }
  used_[slot] = true;
  return true;
}

void ExtClipboards::Clear() {
  for (int slot = 0; slot < kExtClipboardCount; ++slot) {
    used_[slot] = false;
    std::u16string().swap(texts_[slot]);
  }
}
