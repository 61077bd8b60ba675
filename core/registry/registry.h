#pragma once
// The plug-in's settings layer: string values of the registry (the Win32
// registry on Windows, simhost's registry stand-in elsewhere), the prompt
// language of the interactive commands, the current layer and date helpers.
#include "simhost/host.h"
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "simhost/registry.h"
// The registry roots by their Win32 names, so that callers read the same on both platforms.
typedef simreg::Root HKEY;
#define HKEY_LOCAL_MACHINE (simreg::LocalMachine)
#define HKEY_CURRENT_USER (simreg::CurrentUser)
#endif

// Size of a registry text buffer in wide characters, terminator included.
#define MAIN_REGISTRY_TEXT 1024

// The installation key of the system and its prompt-language value.
#define MAIN_INSTALLATION_KEY L"Software\\Sarvik bvba\\Sarvik"
#define MAIN_LANGUAGE_VALUE L"language"

// Prompt languages answered by MAIN_Language.
#define MAIN_LANGUAGE_DUTCH 0
#define MAIN_LANGUAGE_ENGLISH 1

// Reads a string value into `text` (MAIN_REGISTRY_TEXT wide characters). The
// value's bytes are taken as UTF-16 text whatever its type; it ends at its byte
// count halved or at a stored terminator. RTNORM, or RTERROR after a message
// when the key or the value is missing or the value does not fit the buffer.
int ReadRegistryString(HKEY root, const ACHAR* keyPath, const ACHAR* valueName, ACHAR* text);

// Writes `text` (any length) as a string value under an existing key. RTNORM;
// 0 after a message when the key does not exist; RTERROR after a message when
// the key cannot be opened for writing or the value cannot be set.
int WriteRegistryString(HKEY root, const ACHAR* keyPath, const ACHAR* valueName, const ACHAR* text);

// The prompt language of the installation: MAIN_LANGUAGE_DUTCH when its
// "language" value is exactly "DU", otherwise (a missing value too) English.
int MAIN_Language();

// The current layer (host variable CLAYER) as a host string that the caller
// releases with acutDelString; null when the host does not give it.
ACHAR* MAIN_CurrentLayer();

// The date part (YYYYMMDD) of the host's "cdate" into `text` (at least nine
// wide characters); an empty text when the variable cannot be read.
void MAIN_CurrentDate(ACHAR* text);
// The first eight characters of the drawing's creation time ("TduCreate")
// written with eight significant digits; an empty text when it cannot be read.
void MAIN_CreationDate(ACHAR* text);
// A YYYYMMDD date as DD/MM/YY into `text` (at least nine wide characters); an
// empty text when `source` is shorter than eight characters.
void MAIN_FormatDate(const ACHAR* source, ACHAR* text);
// The day number of a dd?mm?yy date (February has 29 days in every year), or
// -1 when the text is no such date.
int MAIN_DayNumber(const ACHAR* date);
