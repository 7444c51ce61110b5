#pragma once

#include <cstdint>

// Shader property names as 32-bit ids, so that nothing compares names as strings.

class RuntimeCallbackRegistry;

// A shader property name as a 32-bit id, one per distinct name, so that renderers, materials and
// animation bindings never compare strings. The top two bits tag the engine's built-in parameters
// with their table (vector, matrix, texture) and the low 30 bits give the index in it; every other
// name gets the next ordinary id, 0, 1, 2 ... in order of first interning. -1: not initialised.
//
// A name may be declared as a static object: before the registry starts it is parked (the text is
// not copied and must stay valid: a string literal) and its id is filled in at start-up. After
// start-up any thread may intern and look up names; known names only read.
struct FastPropertyName
{
    static constexpr int32_t kTagMask = int32_t(0xC0000000u);
    static constexpr int32_t kVectorTag = 0x40000000;
    static constexpr int32_t kMatrixTag = int32_t(0x80000000u);
    static constexpr int32_t kTextureTag = int32_t(0xC0000000u);
    static constexpr int32_t kIndexMask = 0x3FFFFFFF;
    // Names that can be parked before start-up; one more is a fatal report and stays -1.
    static constexpr int kMaxWaitingNames = 500;

    constexpr FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns the name and stores its id here (or parks it before start-up).
    void Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }

    // The name of an id: the table entry of a built-in, the ordinary name, or "<noninit>".
    static const char* GetName(int32_t id);

    int32_t index = -1;
};

// The id of a name, interned when new.
int32_t GetPropertyID(const char* name);
// The low 28 bits of the name's CRC-32 (zlib's): how animation bindings store property names.
uint32_t PropertyNameHash(const char* name);
// The id of an interned name with that hash, -1 when none; of several the last in byte order.
int32_t FindPropertyByHash(uint32_t hash);

// The registry's runtime module (order 0): start-up builds the built-in tables, the registry and
// interns every parked name; clean-up frees them.
void RegisterShaderPropertyNamesModule(RuntimeCallbackRegistry& registry);
// The two halves, for tests that run the registry on their own.
void InitShaderPropertyNames();
void CleanupShaderPropertyNames();
