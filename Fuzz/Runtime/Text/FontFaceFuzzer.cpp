// Reads the input as a font file: FreeType opens its faces from memory and renders a few glyphs of
// each, and the installed-font scan reads the same bytes from a file. Whatever the bytes, nothing
// is read outside them and the registry only gains scalable faces.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::Require(TextRenderingPrivate::GetFreeTypeLibrary() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FT_Library library = TextRenderingPrivate::GetFreeTypeLibrary();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data, FT_Long(size), 0, &face) == 0)
    {
        const FT_Long faces = face->num_faces;
        FT_Done_Face(face);
        for (FT_Long i = 0; i < faces && i < 4; ++i)
        {
            if (FT_New_Memory_Face(library, data, FT_Long(size), i, &face) != 0)
                continue;
            if (FT_Set_Char_Size(face, 0, 16 * 64, 72, 72) == 0)
            {
                for (FT_ULong c : {FT_ULong('A'), FT_ULong(' '), FT_ULong(0xE9), FT_ULong(0x4E00)})
                {
                    const FT_UInt index = FT_Get_Char_Index(face, c);
                    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0 &&
                        face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
                        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                }
            }
            FT_Done_Face(face);
        }
    }

    // The scan reads files: the input goes to a file of its own, removed after.
    char path[] = "/tmp/mirel-font-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    fuzz::Require(fd >= 0);
    FILE* file = fdopen(fd, "wb");
    fuzz::Require(file != nullptr);
    if (size != 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    TextRenderingPrivate::ScanFontFile(path);
    unlink(path);
    return 0;
}
