// Text files of the editor as bytes: how a file's bytes become the text of the edit control
// (UTF-16 with either byte-order mark, else the system ANSI code page) and how a text becomes
// the bytes of a file again; the recent files list; the texts of the file dialogs.
// Pure code: the Win32 side reads and writes the files and shows the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zururuv {

// The messages of loading and saving; "%s" is filled with the document title by the caller.
inline constexpr char16_t kCouldNotReadFile[] = u"Could not read file %s!";
inline constexpr char16_t kCouldNotWriteFile[] = u"Could not write file %s!";
inline constexpr char16_t kFileOutOfMemory[] = u"Out of Memory!";
inline constexpr char16_t kTextNotConverted[] = u"The text could not be converted to the system code page.";
inline constexpr char16_t kBinaryFileWarning[] = u"Warning: %s is a binary file. Some characters have been modified.";
inline constexpr char16_t kLengthDiffersWarning[] =
    u"Length of the file differs from length of the loaded text.\n"
    u"The file contains some unprintable characters or was not loaded completely.";

// The largest file that is loaded, in bytes: its text must fit the 32-bit counts of the edit
// control. Larger files are refused as a whole ("Out of Memory!"), never loaded in part.
inline constexpr std::uint64_t kMaxTextFileBytes = 0x7FFFFFF0;
inline bool FitsTextFileSize(std::uint64_t size) { return size <= kMaxTextFileBytes; }

// What turning a text into the bytes of a file gives. A failed conversion leaves no bytes to write:
// the file must not be written then. `substituted`: the bytes are complete, but characters that
// the ANSI code page lacks were replaced by its default character; writing them loses those
// characters, so the user is asked first.
enum class EncodeResult { ok, noMemory, notConverted, substituted };

// The question a save asks before it writes such bytes ("%s" is the title). Yes, No and Cancel.
inline constexpr char16_t kAnsiReplacesCharacters[] =
    u"Some characters of %s cannot be stored in the ANSI code page: saved as ANSI, they would be "
    u"replaced.\n\nYes: save in Unicode instead\nNo: save as ANSI anyway\nCancel: do not save";

// Conversions between the system ANSI code page and UTF-16. The decoder returns false when memory
// is short; the encoder reports `substituted` when a character had no place in the code page.
using AnsiDecoder = bool (*)(std::string_view bytes, std::u16string& text);
using AnsiEncoder = EncodeResult (*)(std::u16string_view text, std::string& bytes);
// The system's own: the ANSI code page of Windows there; natively a stand-in for code page 1252.
// Characters that the code page lacks become its default character ('?'), without best fit where
// the code page allows that choice.
bool DecodeSystemAnsi(std::string_view bytes, std::u16string& text);
EncodeResult EncodeSystemAnsi(std::u16string_view text, std::string& bytes);
unsigned SystemAnsiCodePage();
// Whether the system's conversion of this code page refuses to be told "no best fit" (UTF-8,
// UTF-7, GB 18030, the ISO-2022 and ISCII code pages, the symbol code page).
bool RefusesNoBestFit(unsigned codePage);
#ifdef _WIN32
// EncodeSystemAnsi into the given code page through the given call, which has the form of the
// system's WideCharToMultiByte (EncodeSystemAnsi passes that one and the ANSI code page). A
// replaced character is what the call reports as such, or, for the code pages that cannot report
// it (RefusesNoBestFit), a text that does not come back the same from the bytes.
using WideToMultiByteCall = int(__stdcall*)(unsigned codePage, unsigned long flags, const wchar_t* text, int length,
                                            char* bytes, int capacity, const char* defaultChar, int* usedDefault);
EncodeResult EncodeInCodePage(unsigned codePage, std::u16string_view text, std::string& bytes,
                              WideToMultiByteCall convert);
#endif

// The order of the two bytes of a UTF-16 unit in a file: FF FE marks little-endian, FE FF big-endian.
enum class ByteOrder { little, big };

// What loading makes of a file's bytes.
struct DecodedTextFile {
  std::u16string text;                 // what goes into the edit control
  bool unicode = false;                // the file began with FF FE or FE FF
  ByteOrder order = ByteOrder::little; // of a unicode file: big after FE FF
  bool binary = false;                 // a zero byte or unit was replaced by a blank
  std::uint64_t expectedLength = 0;    // characters the edit control is to hold afterwards
  std::uint64_t lineFeeds = 0;
  std::uint64_t crLfPairs = 0;
};

// A file whose lines end with LF alone: at least one LF and no CR LF pair.
inline bool HasUnixLineEnds(const DecodedTextFile& f) { return f.lineFeeds > 0 && f.crLfPairs == 0; }

// Decodes the whole content of a file. A UTF-16 file of odd length gets its last byte as the
// low byte of one more unit. False when memory is short (out is then unspecified).
bool DecodeTextFile(std::string_view bytes, DecodedTextFile& out, AnsiDecoder decodeAnsi = DecodeSystemAnsi);

// The bytes of a file for the text: when unicode, its mark and UTF-16 in the byte order (FF FE and
// little-endian, or FE FF and big-endian), else the ANSI code page; with unix every CR LF is
// written as LF (a CR that ends no line stays).
EncodeResult EncodeTextFile(std::u16string_view text, bool unicode, bool unix, std::string& bytes,
                            AnsiEncoder encodeAnsi = EncodeSystemAnsi, ByteOrder order = ByteOrder::little);

// A name that starts with a double quote is cut to the text up to the next quote (or the end).
std::u16string_view StripQuotedName(std::u16string_view name);

// The filter list of the file dialogs from the `filter` setting: every "|" a string end, two
// string ends at the close; empty for an empty setting (no filter list).
std::u16string BuildDialogFilter(std::u16string_view setting);
// The default extension of the file dialogs: the first four characters of the `extension`
// setting when `addextension` is on, else empty (none).
std::u16string DialogDefaultExtension(std::u16string_view extension, bool addExtension);

// ---------------------------------------------------------------------------------------------
// Recently opened files: entry 0 the oldest, entry 9 the newest; an empty entry holds no file.
inline constexpr int kRecentFiles = 10;
inline constexpr int kRecentFileMax = 260;
struct RecentFileList {
  char16_t entries[kRecentFiles][kRecentFileMax + 1] = {};
};

// Whether two file names name the same file; the default compares without regard to case.
using SameFileName = bool (*)(std::u16string_view a, std::u16string_view b);
bool SameFileNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// Makes the name (cut to 260 characters) the newest entry; an entry equal to it moves up from
// its place, else the oldest is dropped. Returns false, changing nothing, for an empty name.
bool AddRecentFile(RecentFileList& list, std::u16string_view name, SameFileName same = SameFileNameIgnoringCase);
void ClearRecentFiles(RecentFileList& list);
// The text of the menu item of entry index: "&%d. %s" with 9 - index and the name.
std::u16string RecentFileMenuText(int index, std::u16string_view name);

} // namespace zururuv
