#pragma once
// ASCII drawing files: simhost reads AC1009 and later, writes AC1015 with handles.
#include <string>
#include "simhost/export.h"

namespace simhost {

// Opens a drawing file as a new drawing, made current (message 3 to every
// application). Answers the drawing id, or 0 with the reason (and the line
// number for a malformed file) in `error`; nothing is opened then.
SIMHOST_API int openDrawingFile(const std::wstring& path, std::wstring* error = nullptr);
// Saves a drawing (0: the current one). False with the reason in `error`.
SIMHOST_API bool saveDrawingFile(int drawing, const std::wstring& path, std::wstring* error = nullptr);
// The same from and to text (tests).
SIMHOST_API int openDrawingText(const std::string& text, const std::wstring& name, std::wstring* error = nullptr);
SIMHOST_API bool drawingText(int drawing, std::string& text, std::wstring* error = nullptr);

} // namespace simhost
