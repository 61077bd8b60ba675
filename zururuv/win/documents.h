// The one open document: its flags with their status-bar parts, loading and saving text files,
// the open and save dialogs, the save prompt and the recent files list.
#pragma once

#include <string>

#include "editor.h"
#include "text/documents.h"

// The document's flags; each setter writes its status-bar part. SetDocModified does nothing when
// the flag already has the value.
void SetDocUnicode(int flag);
void SetDocUnix(int flag);
void SetDocModified(int flag);

// Load the file into the edit window (replacing its text) and set the document's Unicode and
// UNIX flags; 0 on success, else a message ("%s" for the title). A file with LF line ends and
// the `autounix` setting on is converted by a posted command.
const wchar_t* LoadTextFile(HWND edit, const wchar_t* fileName);
// LoadTextFile for Include from File, which leaves the document's flags alone: a UNIX file (with
// `autounix` on) is not converted but reported in unixText, so that only the included text is
// converted, and unicodeText tells whether the file was UTF-16.
const wchar_t* LoadIncludedFile(HWND edit, const wchar_t* fileName, bool& unixText, bool& unicodeText);
// Writes the window's text in the form the document's flags select. When the ANSI form would
// replace characters that the code page lacks, the user is asked first: Unicode instead
// (savedUnicode then 1), ANSI anyway, or Cancel (ResultCancelled, nothing written). A link is
// followed: the file it leads to gets the text. The text is written into a temporary file beside
// the file ("~z" + 8 hex digits for the file's name + 4 + ".tmp"), which gets the old file's
// attributes, creation time and access rights and then takes its name in one rename over it: at
// every instant the name holds the old text or the new one, whole, and a failed save leaves the old
// file as it was. Temporary files of the same name that earlier saves left (a save that was killed)
// are removed first. 0 on success, else a message.
const wchar_t* SaveTextFile(HWND edit, const wchar_t* fileName, int* savedUnicode = nullptr);
// The conversion to the ANSI code page that saving uses: the system's, unless a test puts another in.
extern zururuv::AnsiEncoder g_saveAnsiEncoder;
// The file calls that saving makes: the system's, unless a test puts in calls that keep a rule of
// Windows that Wine does not (the length limit of paths).
struct SaveFileCalls {
  decltype(&CreateFileW) createFile = CreateFileW;
  decltype(&MoveFileExW) moveFile = MoveFileExW;
};
extern SaveFileCalls g_saveFileCalls;
// Makes the name (maybe in double quotes) a full long path and its title, then loads the file;
// an empty name opens nothing and returns 0.
const wchar_t* OpenDocument(HWND edit, const wchar_t* name, wchar_t* pathOut, wchar_t* titleOut);
// Asks whether to save the changes; IDYES, IDNO or IDCANCEL (also when Yes could not save).
int PromptSaveChanges(HWND owner, const wchar_t* title);

// The window's whole text; false when memory is short.
bool ReadWindowText(HWND window, std::u16string& text);

void InitFileDialogs(HWND owner);
// Both return 1 when the user chose a file; path and title (capacity kMaxPath + 1) receive it.
int ShowOpenDialog(HWND owner, wchar_t* path, wchar_t* title);
int ShowSaveDialog(HWND owner, wchar_t* path, wchar_t* title);

const wchar_t* GetRecentFile(int index); // the entry, empty when unused
int IsRecentFileUsed(int index);
int HasRecentFiles();
void ClearRecentFiles();
int AddRecentFile(const wchar_t* name); // 1 when stored, 0 for a missing or empty name
void BuildRecentFilesMenu(HMENU filePopup);
