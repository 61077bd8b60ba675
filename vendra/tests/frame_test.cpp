// The plug-in frame: registration of commands and LISP function, helloworld,
// FindPt's resource switch and the folder-browser callback.
#include "vendra_fixture.h"

TEST_F(VendraTest, RegistersBothCommandsTransparentInItsGroupAndRemovesThemAtUnload) {
  const auto commands = simhost::registeredCommands();
  ASSERT_EQ(commands.size(), 2u);
  // Each row pairs the global name, with its leading underscore, and the local name, in
  // registration order: FindPt first, then ImpDVD2011.
  const wchar_t* expected[2][2] = {{L"_FindPt", L"FindPt"}, {L"_ImpDVD2011", L"ImpDVD2011"}};
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(commands[k].group, L"SARVIK_VADIZE");
    EXPECT_EQ(commands[k].globalName, expected[k][0]);
    EXPECT_EQ(commands[k].localName, expected[k][1]);
    EXPECT_EQ(commands[k].flags, 1);
    EXPECT_EQ(commands[k].functionCode, -1);
    EXPECT_EQ(commands[k].app, app);
  }
  // Unloading must take both commands away itself, so the host never logs a command left
  // registered.
  ASSERT_TRUE(simhost::unloadApplication(app));
  EXPECT_TRUE(simhost::registeredCommands().empty());
  for (const auto& e : simhost::events())
    EXPECT_EQ(e.text.find(L"command left registered"), std::wstring::npos) << narrow(e.text);
}

TEST_F(VendraTest, HelloworldPrintsAndReturnsNoValueWhateverItsArguments) {
  // The call with two arguments checks that they are ignored: both forms print the greeting and
  // evaluate to nil.
  for (const wchar_t* call : {L"(helloworld)", L"(helloworld 1 2)"}) {
    // The mark limits printedText to output written after this point.
    const size_t mark = simhost::eventCount();
    EXPECT_EQ(simhost::evalLisp(call), L"nil") << narrow(call);
    EXPECT_EQ(simhost::printedText(mark), L"Hello world!");
    const simhost::CallRecord r = simhost::lastCall();
    EXPECT_EQ(r.kind, simhost::ResultKind::Void);
    EXPECT_EQ(r.entryReturn, 1);
    // An all-default delta means the call left no host counters changed.
    EXPECT_EQ(r.delta, simhost::Counters{});
  }
}

TEST_F(VendraTest, HelloworldExistsInEveryDrawingOpenedWhileLoaded) {
  // The drawing opened after loading still gets helloworld; once the application is unloaded, the
  // same call ends in a LISP error.
  const int second = simhost::newDrawing();
  ASSERT_NE(second, 0);
  EXPECT_EQ(simhost::evalLisp(L"(helloworld)"), L"nil");
  simhost::closeDrawing(second);
  ASSERT_TRUE(simhost::unloadApplication(app));
  EXPECT_NE(simhost::evalLisp(L"(helloworld)").find(L"; error:"), std::wstring::npos);
}

TEST_F(VendraTest, CommandsRunTransparentlyAndFindPtRestoresTheResourceSource) {
  // Commands are run as if inside another command, and the host would log the word "refused" for
  // one that cannot run there.
  simhost::setTransparentContext(true);
  const size_t mark = simhost::eventCount();
  EXPECT_TRUE(simhost::runCommand(L"FindPt"));
  EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{});
  // FindPt switches the resource source while it runs, and the host's instance must be current
  // again afterwards.
  EXPECT_EQ(AfxGetResourceHandle(), simhost::hostResourceInstance());
  EXPECT_EQ(simhost::printedText(mark), L"");
  bool refused = false;
  for (const auto& e : simhost::events(mark)) refused = refused || e.text.find(L"refused") != std::wstring::npos;
  EXPECT_FALSE(refused);
  simhost::setTransparentContext(false);
}

// The browser opens at the stored folder and shows the chosen path in its
// status line; the chosen folder is stored at once; a virtual item leaves the
// status line alone.
TEST_F(VendraTest, BrowserCallbackSetsTheSelectionAndTheStatusText) {
  acedSetCfg(L"AppData/ImpDVD/Folder", L"/stored/Aalst41002");
  struct Case {
    bool virtualItem;
    std::vector<std::wstring> messages;
  } cases[] = {
      {false,
       {L"message 0x467 to browser wParam 1 \"/stored/Aalst41002\"",
        L"message 0x468 to browser wParam 0 \"" + (root / "Gent44021").wstring() + L"\""}},
      {true, {L"message 0x467 to browser wParam 1 \"" + (root / "Gent44021").wstring() + L"\""}},
  };
  // The cases share the stored folder: the first case stores the Gent path, so the virtual case's
  // opening message carries that path instead of the Aalst one.
  for (const Case& c : cases) {
    if (c.virtualItem) simhost::scriptBrowseVirtual();
    else simhost::scriptBrowse((root / "Gent44021").wstring());
    const size_t mark = simhost::eventCount();
    simhost::runCommand(L"ImpDVD2011");
    std::vector<std::wstring> messages;
    for (const auto& e : simhost::events(mark))
      if (e.text.rfind(L"message 0x", 0) == 0) messages.push_back(e.text);
    EXPECT_EQ(messages, c.messages);
  }
}

// Message 5 runs the LISP table's entry of the function code (none outside
// the table) and answers success; codes without a handler answer success.
TEST_F(VendraTest, InvocationByCodeAndMessagesWithoutHandlersAnswerSuccess) {
  const struct {
    int code;
    const wchar_t* printed;
  } calls[] = {{0, L"Hello world!"}, {1, L""}, {-1, L""}};
  for (const auto& c : calls) {
    const simhost::CallRecord r = simhost::invokeCode(app, c.code, nullptr);
    EXPECT_EQ(r.entryReturn, 0) << c.code;
    EXPECT_EQ(r.printed, c.printed) << c.code;
    EXPECT_EQ(r.delta, simhost::Counters{}) << c.code;
  }
  // After these messages without handlers, both commands must still be registered.
  for (int code : {0, 6, 7, 9, 14, 15, 16, 99}) EXPECT_EQ(simhost::sendMessage(app, code), 0) << code;
  EXPECT_EQ(simhost::registeredCommands().size(), 2u);
}
