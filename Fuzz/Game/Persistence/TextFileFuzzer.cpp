// A save folder's text file read as UTF-16 text and as lines. Whatever the bytes: an odd count is
// refused with ArgumentException and nothing else is raised; the text has one unit per two bytes,
// low byte first; the lines hold no carriage return or line feed, joined by line feeds they are
// the text without its carriage returns, and written as lines they read back the same.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace text_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::LocalFileStore;
using Game::Persistence::TextArray;
using SR::Ref;

std::u16string UnitsOf(const Ref<System::String>& text)
{
    return std::u16string(&text->m_FirstChar, static_cast<size_t>(text->get_Length()));
}

bool IsArgumentException(const SR::ManagedException& failure)
{
    return failure.GetException()->GetRuntimeClass() == System::ArgumentException::StaticClass();
}
} // namespace text_fuzz

using namespace text_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "TextFileFuzz", fuzz::kTemporaryDataPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<System::String> name(System::String::New("fuzz.txt"));
    const std::string path = LocalFileStore::GetPath(name)->ToUTF8();
    FILE* file = std::fopen(path.c_str(), "wb");
    fuzz::Require(file != nullptr);
    fuzz::Require(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    Ref<System::String> text;
    Ref<TextArray> lines;
    try
    {
        text = LocalFileStore::ReadText(name);
        lines = LocalFileStore::ReadLines(name);
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(size % 2 == 1 && IsArgumentException(failure));
        return 0;
    }
    fuzz::Require(size % 2 == 0);
    const std::u16string units = UnitsOf(text);
    fuzz::Require(units.size() == size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        fuzz::Require(units[i] == char16_t(data[2 * i] | (data[2 * i + 1] << 8)));

    std::u16string withoutReturns;
    for (char16_t unit : units)
    {
        if (unit != u'\r')
            withoutReturns += unit;
    }
    std::u16string joined;
    for (int32_t i = 0; i < lines->GetLength(); ++i)
    {
        const std::u16string line = UnitsOf((*lines)[i]);
        fuzz::Require(line.find(u'\r') == std::u16string::npos && line.find(u'\n') == std::u16string::npos);
        joined += (i > 0 ? u"\n" : u"") + line;
    }
    fuzz::Require(joined == withoutReturns);

    LocalFileStore::WriteLines(name, lines);
    Ref<TextArray> again = LocalFileStore::ReadLines(name);
    fuzz::Require(again->GetLength() == lines->GetLength());
    for (int32_t i = 0; i < lines->GetLength(); ++i)
        fuzz::Require(UnitsOf((*again)[i]) == UnitsOf((*lines)[i]));
    return 0;
}
