/*
 * Holds the shader module's shared state in file-level variables and writes the built-in time and
 * colour-space vectors into the graphics device's parameter block. RegisterShaderGlobalsModule
 * ties the state to the runtime callbacks: the global pass context registers itself, and a
 * callback pair builds and frees the keyword registry, the tag registry and the parser stack. The
 * parser stack must not be fetched outside that start-up and shut-down, while the pass context is
 * created on demand by its getter. The time update reads the time manager and colour space afresh
 * on every call and keeps nothing between calls.
 */
#include "Runtime/Shaders/ShaderGlobals.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t kUnlimitedLOD = std::numeric_limits<int32_t>::max();

// Positions in the device's table of built-in vectors.
constexpr int kBuiltinVectorTime = 70;
constexpr int kBuiltinVectorSinTime = 71;
constexpr int kBuiltinVectorCosTime = 72;
constexpr int kBuiltinVectorPiTime = 73;
constexpr int kBuiltinVectorDeltaTime = 74;
constexpr int kBuiltinVectorColorSpaceGrey = 84;
constexpr int kBuiltinVectorColorSpaceDouble = 85;
constexpr int kBuiltinVectorColorSpaceLuminance = 86;
constexpr int kBuiltinVectorColorSpaceDielectricSpec = 97;
// 97 is the largest position used here, so this one check covers the smaller ones too.
static_assert(kBuiltinVectorColorSpaceDielectricSpec < kBuiltinVectorBlockCount);

// The colour-space constants shaders read: mid grey, the doubling factor, the luminance weights and
// the dielectric specular reflectance, as gamma and as linear values.
struct ColorSpaceValues
{
    // The linear grey is 0.5 taken through the sRGB curve; the linear doubling factor is 2 to the
    // power 2.2, about 4.5948.
    float grey;
    float doubled;
    // The linear weights are the gamma weights put through the sRGB curve one by one: 0.22 becomes
    // about 0.0397.
    float luminance[3];
    float dielectricSpec;
};
constexpr ColorSpaceValues kGammaValues = {0.5f, 2.0f, {0.22f, 0.707f, 0.071f}, 0.2209163f};
// The linear dielectric value is the float the conversion gives, not 0.04.
constexpr ColorSpaceValues kLinearValues = {0.21404114f,
                                            4.594794f,
                                            {0.03968192f, 0.45802179f, 0.0060965396f},
                                            0.039999984f};

// Frame deltas reach shaders held within this range, so 1/dt stays finite and bounded.
constexpr float kMinShaderDeltaTime = 0.005f;
constexpr float kMaxShaderDeltaTime = 0.2f;

constexpr size_t kFormatBufferSize = 10240;

core::string s_CurrentShaderName;
int32_t s_GlobalMaximumLOD = kUnlimitedLOD;
// Latch for ResetGlobalMaximumLOD: set by the first reset, released only by
// ClearCurrentShaderName.
bool s_MaximumLODResetDone = false;
ShaderParserStack* s_ParserStack = nullptr;

// Handed out by reference, so it has static storage; registration writes the zeros again.
ShaderVector4 s_DefaultVectorValue = {0.0f, 0.0f, 0.0f, 0.0f};
int32_t s_DefaultBufferValue = 0;

RuntimeStatic<ShaderPassContext> s_GlobalPassContext(kMemShader, "", "", kRuntimeStaticCreateOnInitialize, 16);

// A delta of 0, as used when there is no time manager, becomes 0.005; a one-second hitch becomes
// 0.2.
float ClampShaderDeltaTime(float delta)
{
    if (delta < kMinShaderDeltaTime)
        delta = kMinShaderDeltaTime;
    return delta > kMaxShaderDeltaTime ? kMaxShaderDeltaTime : delta;
}

void SetVector(BuiltinShaderParamValues& block, int index, float x, float y, float z, float w)
{
    block.Vector(index) = BuiltinShaderParamValues::Vector4{x, y, z, w};
}

void InitializeCorvanGlobalsCallback(void*)
{
    InitializeCorvanGlobals();
}

void CleanupCorvanGlobalsCallback(void*)
{
    CleanupCorvanGlobals();
}
} // namespace

const core::string& GetCurrentShaderName()
{
    return s_CurrentShaderName;
}

void SetCurrentShaderName(const core::string& name)
{
    s_CurrentShaderName = name;
}

void ClearCurrentShaderName()
{
    // Assigned from an empty string, not cleared, so that the heap buffer goes too.
    s_CurrentShaderName = core::string();
    // Only the latch is released here; the LOD value itself stays until the next reset.
    s_MaximumLODResetDone = false;
}

int32_t GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

void ResetGlobalMaximumLOD()
{
    if (s_MaximumLODResetDone)
        return;
    s_GlobalMaximumLOD = kUnlimitedLOD;
    s_MaximumLODResetDone = true;
}

void* ShaderParserStack::Pop()
{
    // back() and pop_back() are undefined on an empty deque, so this test has to come first.
    if (m_Objects.empty())
        return nullptr;
    void* object = m_Objects.back();
    m_Objects.pop_back();
    return object;
}

ShaderParserStack& GetShaderParserStack()
{
    // Valid only after InitializeCorvanGlobals; the returned reference dies with
    // CleanupCorvanGlobals.
    MIREL_ASSERT(s_ParserStack != nullptr);
    return *s_ParserStack;
}

ShaderPassContext& GetGlobalShaderPassContext()
{
    s_GlobalPassContext.Create();
    return *s_GlobalPassContext;
}

const ShaderVector4& GetDefaultShaderVectorValue()
{
    return s_DefaultVectorValue;
}

int32_t GetDefaultShaderBufferValue()
{
    return s_DefaultBufferValue;
}

void InitializeCorvanGlobals()
{
    InitializeBuiltinShaderKeywords();
    InitializeBuiltinShaderTags();
    // A repeated start-up keeps the existing stack and its contents.
    if (s_ParserStack == nullptr)
        s_ParserStack = MIREL_NEW(ShaderParserStack, kMemShader);
}

void CleanupCorvanGlobals()
{
    MIREL_DELETE(s_ParserStack, kMemShader);
    // Without the null, a later start-up would take the freed stack for a live one and not make
    // another.
    s_ParserStack = nullptr;
    // Frees the name copies, so pointers to registered names from GetShaderKeywordName end here.
    DestroyShaderKeywords();
    DestroyShaderTags();
}

void UpdateBuiltinTimeAndColorSpaceValues(float time)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const TimeManager* timeManager = GetTimeManager();
    float t = time;
    if (t < 0.0f)
        t = timeManager != nullptr ? float(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    const float dt = ClampShaderDeltaTime(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f);
    const float sdt = ClampShaderDeltaTime(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f);

    BuiltinShaderParamValues& block = device->GetBuiltinParamValues();
    // At t = 20 this gives (1, 20, 40, 60).
    SetVector(block, kBuiltinVectorTime, t / 20.0f, t, t * 2.0f, t * 3.0f);
    float sines[4];
    float cosines[4];
    // Slowest first: t = 8 gives the angles 1, 2, 4 and 8 radians.
    const float arguments[4] = {t / 8.0f, t / 4.0f, t / 2.0f, t};
    for (int i = 0; i < 4; ++i)
        sincosf(arguments[i], &sines[i], &cosines[i]);
    SetVector(block, kBuiltinVectorSinTime, sines[0], sines[1], sines[2], sines[3]);
    SetVector(block, kBuiltinVectorCosTime, cosines[0], cosines[1], cosines[2], cosines[3]);
    constexpr float kPi = 3.1415927f;
    // The time is multiplied before wrapping, so each component keeps its own phase: t = 4 gives
    // about 0.858, 1.717, 2.575 and 0.292.
    SetVector(block, kBuiltinVectorPiTime, std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi),
              std::fmod(t * 4.0f, kPi));
    // The clamp keeps both reciprocals between 5 and 200.
    SetVector(block, kBuiltinVectorDeltaTime, dt, 1.0f / dt, sdt, 1.0f / sdt);

    // Asked each time: the project's colour space can change between calls.
    const bool linear = GetActiveColorSpace() == 1;
    const ColorSpaceValues& values = linear ? kLinearValues : kGammaValues;
    SetVector(block, kBuiltinVectorColorSpaceGrey, values.grey, values.grey, values.grey, 0.5f);
    SetVector(block, kBuiltinVectorColorSpaceDouble, values.doubled, values.doubled, values.doubled, 2.0f);
    // The fourth component tells shaders which space is active: 1 for linear, 0 for gamma.
    SetVector(block, kBuiltinVectorColorSpaceLuminance, values.luminance[0], values.luminance[1], values.luminance[2],
              linear ? 1.0f : 0.0f);
    // The fourth component is what the specular reflectance leaves over: about 0.96 in linear,
    // 0.779 in gamma.
    SetVector(block, kBuiltinVectorColorSpaceDielectricSpec, values.dielectricSpec, values.dielectricSpec,
              values.dielectricSpec, 1.0f - values.dielectricSpec);
}

core::string FormatToString(const char* format, ...)
{
    // Lives on the stack, so each call needs over 10 KB of it.
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // For a cut text this is the full length it would have had, so only a negative result means
    // failure.
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // vsnprintf cuts at the buffer and terminates; a format error leaves nothing usable.
    if (written < 0)
        return core::string();
    return core::string(buffer);
}

core::string ConcatCStringWithString(const char* text, const core::string& string)
{
    // A null text counts as empty, leaving just a copy of the string.
    core::string result(text != nullptr ? text : "");
    result += string;
    return result;
}

void RegisterShaderGlobalsModule(RuntimeCallbackRegistry& registry)
{
    // Whatever a previous run left behind, the lookups' defaults start at zero.
    s_DefaultVectorValue = ShaderVector4{0.0f, 0.0f, 0.0f, 0.0f};
    s_DefaultBufferValue = 0;
    s_GlobalPassContext.Register(registry, -1);
    registry.Register(&InitializeCorvanGlobalsCallback, &CleanupCorvanGlobalsCallback, 0, nullptr);
}
