/*
 * Exercises one ExtClipboards object throughout. Every slot starts unused, an empty Set succeeds
 * but keeps the slot's old text, and slots outside 0 to kExtClipboardCount - 1 are refused and
 * read as unused. A 5000-character text is kept whole, and Clear empties every slot.
 */
#include "text/ext_clipboards.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExtClipboards, SetKeepsOldTextForEmptyAndRefusesOtherSlots) {
  ExtClipboards clips;
  for (int slot = 0; slot < kExtClipboardCount; ++slot) {
    EXPECT_FALSE(clips.Used(slot));
    EXPECT_EQ(clips.Text(slot), nullptr);
    EXPECT_EQ(clips.Length(slot), 0u);
  }
  EXPECT_TRUE(clips.Set(u"old text", 2));
  EXPECT_TRUE(clips.Set(u"", 2)); // empty: success, nothing changes
  ASSERT_TRUE(clips.Used(2));
  EXPECT_EQ(std::u16string(clips.Text(2)), u"old text");
  EXPECT_TRUE(clips.Set(u"line 1\r\nline 2\r\n", 2));
  EXPECT_EQ(clips.Length(2), 16u);

  // Slot 9 is expected to fail like 10, so this check holds only while kExtClipboardCount is at
  // most 9.
  for (int slot : {-1, 9, 10, 2000}) {
    EXPECT_FALSE(clips.Set(u"x", slot)) << slot;
    EXPECT_FALSE(clips.Used(slot));
    EXPECT_EQ(clips.Text(slot), nullptr);
  }

  const std::u16string long_text(5000, u'z');
  EXPECT_TRUE(clips.Set(long_text, 0));
  EXPECT_EQ(clips.Length(0), 5000u);
  clips.Clear();
  for (int slot = 0; slot < kExtClipboardCount; ++slot) EXPECT_FALSE(clips.Used(slot));
}

} // namespace
