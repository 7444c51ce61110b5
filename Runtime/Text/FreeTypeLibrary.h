#pragma once

#include <cstdint>

// The one FreeType library of the process, its memory on the engine allocator under the font
// label, and the shared bitmap that glyphs of other pixel modes are converted into. Created by the
// font class's start-up hook and released by its shutdown hook. Main thread only: FreeType and the
// shared bitmap take no locks.

struct FT_LibraryRec_;
struct FT_MemoryRec_;
struct FT_Bitmap_;

namespace TextRenderingPrivate
{
class Font;

// FreeType's memory record over the engine allocator: 16-byte aligned blocks under the font label.
FT_MemoryRec_& GetFontMemoryRecord();

// Creates a library on a copy of the record (made under the font label) and adds FreeType's default
// modules. 0 on success; 7 (out of memory, "FT_Init_FreeType: cannot allocate memory manager"
// logged) when the copy cannot be made; FreeType's own error otherwise, the copy freed.
int CreateFreeTypeLibrary(FT_LibraryRec_*& library, const FT_MemoryRec_& memory);
// Nothing for null; otherwise the library and then its record copy.
void DestroyFreeTypeLibrary(FT_LibraryRec_* library);

// The start-up and shutdown of the text system's FreeType state (the font class's hooks).
// Start-up logs "Could not initialize FreeType" when the library cannot be made; the library then
// stays absent and every face open fails. Shutdown is safe either way.
void InitializeFreeType();
void CleanupFreeType();

// Null before start-up, after shutdown, and when the library could not be made.
FT_LibraryRec_* GetFreeTypeLibrary();

// The process-wide bitmap of glyph conversions, initialised on first use.
FT_Bitmap_& GetSharedConversionBitmap();

// Opens the font's embedded file bytes as faces (once: nothing when its face cache holds anything)
// and, when the stored ascent is 0, takes the ascent and line spacing from the first face its
// names, then the global fallback names, find.
void LoadEmbeddedFaces(Font& font);

} // namespace TextRenderingPrivate
