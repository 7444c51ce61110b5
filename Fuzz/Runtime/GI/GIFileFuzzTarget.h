#pragma once

// What the GI file readers' targets share: the runtime with a file system and its memory files,
// and the input put in a memory file and read back through the kit's stream over it. A reader
// either gives an object that its own writer writes back as the bytes it came from, or gives none.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
//   {
//       return gi_fuzz::ReadAndRewrite(data, size, &Kit::ReadRadSystemCore, &Kit::WriteRadSystemCore,
//                                      &Kit::ReleaseRadSystemCore);
//   }
#include "Fuzz/FuzzTarget.h"
#include "Platform/GIKit/GeoCore.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace gi_fuzz
{

constexpr const char* kInputPath = "mem:/gi-fuzz/input";

inline void Start(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    GetFileSystem().AcquireMemoryFileSystem();
}

// Bytes written in order, for the rewrite check.
class ByteSink : public GIKit::Geo::IGeoStream
{
public:
    uint64_t Write(const void* source, uint64_t size, uint64_t count) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size * count);
        return count;
    }
    uint64_t Read(void*, uint64_t, uint64_t) override { return 0; }
    uint64_t GetPosition() const override { return m_Bytes.size(); }
    bool SetPosition(uint64_t) override { return false; }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return true; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Puts the input in the memory file and runs read over a stream on it; returns what read returned.
template <class Read>
auto ReadFromMemoryFile(const uint8_t* data, size_t size, Read read)
{
    {
        FileAccessor file;
        fuzz::Require(file.OpenPath(kInputPath, kFileModeWrite));
        uint64_t written = 0;
        fuzz::Require(size == 0 || (file.Write(size, data, &written) && written == size));
        file.Close();
    }
    FileAccessor file;
    fuzz::Require(file.OpenPath(kInputPath, kFileModeRead));
    decltype(read(std::declval<MirelGeoStream&>())) result;
    {
        MirelGeoStream stream(file);
        result = read(stream);
    }
    file.Close();
    return result;
}

// The object read from the input, written again, is the input's first bytes.
template <class Object, class Write>
void RequireRewritesAsInput(const Object& object, Write write, const uint8_t* data, size_t size)
{
    ByteSink sink;
    fuzz::Require(write(sink, object));
    fuzz::Require(sink.Bytes().size() <= size);
    fuzz::Require(sink.Bytes().empty() || std::memcmp(sink.Bytes().data(), data, sink.Bytes().size()) == 0);
}

template <class Object>
int ReadAndRewrite(const uint8_t* data, size_t size, Object* (*read)(GIKit::Geo::IGeoStream&),
                   bool (*write)(GIKit::Geo::IGeoStream&, const Object&), void (*release)(Object*))
{
    Object* object = ReadFromMemoryFile(data, size, [&](MirelGeoStream& stream) { return read(stream); });
    if (object)
        RequireRewritesAsInput(*object, write, data, size);
    release(object);
    return 0;
}

} // namespace gi_fuzz
