#pragma once

#include <cstddef>
#include <cstdint>

// The compiled sub-programs a shader asset carries, and the device tests that decide which are kept.

class Shader;

namespace Corvan
{
struct ParserSubProgram;
}

// The compiled sub-programs a shader asset carries beside its text, and the device tests that
// decide which sub-programs of a shader are kept. The blob is a u32 entry count N, N entries of
// {u32 offset from the blob's start, u32 length}, then the records. Stored bytes: every size and
// count is checked against what remains before it is trusted. Called by the parser and the
// shader builder, one parse at a time.
//
//   const uint8_t* record;
//   size_t length;
//   if (FindBinarySubProgram(blob, blobSize, index, record, length))
//       if (Corvan::ParserSubProgram* read = ReadGpuProgramBlob(record, record + length)) ...

// The name the program messages give: the shader being built (the current shader name), else
// "<unknown shader>".
const char* ShaderNameForMessages();
// Logs before + that name + after as an error under the shader's instance id (0 without one).
void LogShaderProgramError(const char* before, const char* after, const Shader* shader);

// The record magic, the first word of every binary sub-program.
constexpr uint32_t kBinarySubProgramMagic = 0x0C02C8A6;

// The bytes of entry `index`; false when the blob's index does not hold that entry whole (index
// past the count, a table or an entry running past the blob's end).
bool FindBinarySubProgram(const uint8_t* blob, size_t blobSize, int32_t index, const uint8_t*& record, size_t& length);

// A new sub-program read from one record (owned by the caller, no blob index), or null when the
// magic is wrong or anything is truncated; nothing is kept then.
Corvan::ParserSubProgram* ReadBinarySubProgram(const uint8_t* bytes, size_t length);
// The record's program type; 0 when it is shorter than two words or its magic does not match.
int32_t PeekBinaryProgramType(const uint8_t* bytes, size_t length);

// The same two reads over a record given by its first byte and the byte past its end, as the
// shader build asks for a program's description.
inline int32_t ReadGpuProgramType(const uint8_t* begin, const uint8_t* end)
{
    return begin != nullptr && end >= begin ? PeekBinaryProgramType(begin, size_t(end - begin)) : 0;
}
inline Corvan::ParserSubProgram* ReadGpuProgramBlob(const uint8_t* begin, const uint8_t* end)
{
    return begin != nullptr && end >= begin ? ReadBinarySubProgram(begin, size_t(end - begin)) : nullptr;
}

// Whether variants of a stored program type can be made on the resource device. A type the device
// does not know is reported under the shader's id; a known type it cannot make is dropped quietly.
bool CheckProgramTypeCreatable(int32_t programType, const Shader* shader);

// Whether a `SubProgram "name"` block is kept on the renderer: each platform keeps the names that
// mention it, the OpenGL ES device levels the names that mention one of the detected shader API
// tags; other renderers keep every name and leave it to the type check.
bool SubProgramMatchesRenderer(int32_t renderer, const char* name);
