// Splits the input into an assembly file name (first byte: its length) and the bytes of a marker
// file, and asks whether they form that assembly's marker. A marker that is accepted is exactly
// the marker text of a plain file name; the marker text of the name is accepted exactly when the
// name is plain and the text fits; and the marker read from a file answers as its bytes do.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace
{
std::string s_Folder;

bool IsPlain(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// Writes the bytes to folder/name and reads the marker back through the file reader.
bool FileAnswer(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = s_Folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    fuzz::Require(file != nullptr);
    fuzz::Require(std::fwrite(data, 1, size, file) == size);
    fuzz::Require(std::fclose(file) == 0);
    const bool answer = HasAssemblyMarker(s_Folder, name.c_str());
    fuzz::Require(unlink(path.c_str()) == 0);
    return answer;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kLogPrinted);
    char folder[] = "/tmp/mirel-marker-XXXXXX";
    fuzz::Require(mkdtemp(folder) != nullptr);
    s_Folder = folder;
    std::atexit([] { rmdir(s_Folder.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t lengthByte = 0;
    if (!fuzz::TakeLeading(data, size, lengthByte))
        return 0;
    const size_t nameLength = std::min<size_t>(lengthByte, size);
    // The name ends at its first zero byte, as a C string does.
    std::string name(reinterpret_cast<const char*>(data), nameLength);
    name.resize(std::strlen(name.c_str()));
    const uint8_t* content = data + nameLength;
    const size_t contentSize = size - nameLength;

    const std::string expected = std::string(kAssemblyMarkerMagic) + name + "\n";
    const bool accepted = IsAssemblyMarker(std::span<const uint8_t>(content, contentSize), name.c_str());
    if (accepted)
    {
        fuzz::Require(IsPlain(name) && contentSize <= kMaxAssemblyMarkerSize);
        fuzz::Require(contentSize == expected.size() && std::memcmp(content, expected.data(), contentSize) == 0);
    }
    const std::string made = MakeAssemblyMarkerText(name.c_str());
    fuzz::Require(IsAssemblyMarker(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(made.data()), made.size()),
                                   name.c_str()) == (IsPlain(name) && made.size() <= kMaxAssemblyMarkerSize));

    // The first byte's length is at most 255, within every file system's name limit.
    if (IsPlain(name))
        fuzz::Require(FileAnswer(name, content, contentSize) == accepted);
    return 0;
}
