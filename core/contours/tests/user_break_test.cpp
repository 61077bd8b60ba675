// User breaks during the cutting and the chaining of hoogtelijnen.
#include "contours/tests/contours_fixture.h"
#include "simhost/interaction.h"

namespace {

class ContoursBreak : public contours_test::Contours {
protected:
  void TearDown() override {
    simhost::breakAtPoll(0);
    Contours::TearDown();
  }
};
MAIN_PLUGIN_FORMS(ContoursBreak);

TEST_P(ContoursBreak, BreakBeforeTheChainingDrawsNothing) {
  // Polls 1 to 4 read the four faces (that routine's own message), 5 is the first of the cutting.
  for (auto [poll, message] : {std::pair{1, L"\nUser break"}, std::pair{5, L"\nUser break\n"}}) {
    Restart();
    Pyramid();
    SelectFaces();
    simhost::breakAtPoll(poll);
    EXPECT_EQ(Run(L"\"v\" \"w\" faces 1.0 0"), message);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(Registered()) << "the call ends before the chaining";
  }
}

TEST_P(ContoursBreak, ContoursWrittenBeforeABreakStay) {
  // 4 faces read (4 polls), levels 0 to 3 cut (16 polls), then the chaining.
  size_t previous = 0;
  bool partial = false;
  for (int poll = 21; poll < 80; ++poll) {
    Restart();
    Pyramid();
    SelectFaces();
    simhost::breakAtPoll(poll);
    const std::wstring printed = Run(L"\"v\" \"w\" faces 1.0 0");
    const auto drawn = Drawn();
    EXPECT_TRUE(Registered()) << poll;
    for (const auto& c : drawn) EXPECT_EQ(c.flags, 129) << "only finished rings are written";
    EXPECT_GE(drawn.size(), previous) << poll;
    previous = drawn.size();
    if (printed.empty()) {
      EXPECT_EQ(drawn.size(), 4u);
      break;
    }
    EXPECT_EQ(printed, L"\nUser break\n");
    if (!drawn.empty() && drawn.size() < 4) partial = true;
  }
  EXPECT_TRUE(partial);
  EXPECT_EQ(previous, 4u) << "a late enough break no longer interrupts";
}

} // namespace
