/*
 * Checks the document list in simhost::detail. Hooks added with addDocumentHooks hear created,
 * opened, closing and destroyed, in that order, and each records which document was current when
 * it ran. A closed document can be neither closed again nor made current. resetDocuments(false)
 * leaves no document open, and resetDocuments(true) leaves one.
 */
#include <gtest/gtest.h>
#include "documents.h"

using namespace simhost::detail;

TEST(Documents, HooksSeeOpeningAndClosingInOrderWithTheDocumentCurrent) {
  resetDocuments(true);
  const DocId first = currentDocument();
  ASSERT_NE(first, 0);
  std::vector<std::wstring> seen;
  auto note = [&](const wchar_t* what) {
    // Each hook records its event, the document id it got and the document then current.
    return [&seen, what](DocId id) {
      seen.push_back(std::wstring(what) + std::to_wstring(id) + L"@" + std::to_wstring(currentDocument()));
    };
  };
  const int key = addDocumentHooks({note(L"created"), note(L"opened"), note(L"closing"), note(L"destroyed")});
  // Already open: announced at registration.
  ASSERT_EQ(seen.size(), 2u);
  seen.clear();
  const DocId second = newDocument(L"b.dwg");
  EXPECT_EQ(currentDocument(), second);
  EXPECT_EQ(documentName(second), L"b.dwg");
  EXPECT_EQ(openDocuments(), (std::vector<DocId>{first, second}));
  setCurrentDocument(first);
  EXPECT_TRUE(closeDocument(second));
  const std::wstring s = std::to_wstring(second), f = std::to_wstring(first);
  // Closing runs with the closing document current, even though first was made current just
  // before. Destroyed runs after first is current again.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"created" + s + L"@" + s, L"opened" + s + L"@" + s,
                                             L"closing" + s + L"@" + s, L"destroyed" + s + L"@" + f}));
  EXPECT_EQ(currentDocument(), first);
  EXPECT_FALSE(closeDocument(second));
  EXPECT_FALSE(setCurrentDocument(second));
  removeDocumentHooks(key);
  resetDocuments(false);
  EXPECT_EQ(currentDocument(), 0);
  EXPECT_TRUE(openDocuments().empty());
  // One open document is restored for the tests that follow.
  resetDocuments(true);
}
