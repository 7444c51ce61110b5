#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The shader module's process-wide values: current shader name, maximum LOD and the global pass context.

class RuntimeCallbackRegistry;
struct ShaderPassContext;

// The shader module's process-wide values: the name of the shader being processed, the global
// maximum LOD, the parser's object stack, the global pass context and the built-in time and
// colour-space vectors. The module's registration enters its start-up and shut-down in the runtime
// callbacks:
//
//   RegisterShaderGlobalsModule(registry);  // from the runtime's module list
//   ...
//   ShaderPassContext context;
//   context.CopyFrom(GetGlobalShaderPassContext());
//   UpdateBuiltinTimeAndColorSpaceValues(-1.0f);  // the time manager's time
//
// Main thread; the parser, which also uses the name and the stack, runs one parse at a time.

// The name of the shader being parsed or looked up: the first "%s" of the shader messages, and the
// label new sub-programs take.
const core::string& GetCurrentShaderName();
void SetCurrentShaderName(const core::string& name);
// Empties the name, releasing its storage, and re-arms ResetGlobalMaximumLOD. Shader shut-down.
void ClearCurrentShaderName();

// The highest sub-shader LOD a shader without its own limit uses; 2147483647 until changed.
int32_t GetGlobalMaximumLOD();
// Sets the maximum LOD to 2147483647 the first time it runs after start-up or after
// ClearCurrentShaderName; later calls leave it alone.
void ResetGlobalMaximumLOD();

// The parser's stack of parse-tree objects (it owns the objects, the stack only points to them).
// Exists from the module's start-up to its shut-down.
class ShaderParserStack
{
public:
    void Push(void* object) { m_Objects.push_back(object); }
    // The top object, removed; null when the stack is empty.
    void* Pop();
    // Null when the stack is empty.
    void* Top() const { return m_Objects.empty() ? nullptr : m_Objects.back(); }
    size_t Size() const { return m_Objects.size(); }
    void Clear() { m_Objects.clear(); }

private:
    std::deque<void*> m_Objects;
};
ShaderParserStack& GetShaderParserStack();

// The context every pass application starts from: globally enabled keywords and global shader
// properties. Made by the runtime initialize pass (or by the first call before it), freed by the
// clean-up pass.
ShaderPassContext& GetGlobalShaderPassContext();

// What the property lookups answer for a vector or buffer property found nowhere: zero.
const ShaderVector4& GetDefaultShaderVectorValue();
int32_t GetDefaultShaderBufferValue();

// The module's start-up: the keyword registry with its built-in names, the tag registry with its
// twelve names, the empty parser stack. The shut-down frees the stack and both registries.
void InitializeCorvanGlobals();
void CleanupCorvanGlobals();

// Writes the built-in "_Time", "_SinTime", "_CosTime", "_PiTime", "mirel_DeltaTime" vectors and the
// colour-space vectors of the active colour space into the current device's built-in block.
// time >= 0 is the shader time in seconds; a negative time takes the time manager's time since the
// level loaded. The frame deltas are the time manager's, held to 0.005 ... 0.2. Does nothing
// without a device. Graphics start-up and each camera's set-up of its shader values.
void UpdateBuiltinTimeAndColorSpaceValues(float time);

// printf-style formatting; results longer than 10239 characters are cut there.
core::string FormatToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The C string followed by the string.
core::string ConcatCStringWithString(const char* text, const core::string& string);

// Enters the global pass context (created at order -1) and the module's start-up and shut-down
// (order 0) in the registry. Once per registry.
void RegisterShaderGlobalsModule(RuntimeCallbackRegistry& registry);
