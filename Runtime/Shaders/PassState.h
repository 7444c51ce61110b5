#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstdint>
#include <vector>

// The render state of a shader pass and the device state objects built from it.

class Shader;
class RenderTexture;
struct ShaderPassContext;
struct ShaderChannelBindings;

// The fixed-function render state of a pass (blending, depth, culling and bias, stencil) and its
// six stage programs. Each state value is a constant or a shader property read when the device
// state objects are built; objects are built once per distinct set of property values (the key)
// and kept until the pass goes. Built by the loader, applied on the main thread.
namespace Corvan
{
class Pass;

// A render-state value: the float itself when the property id is -1, else the property's value.
struct StateValue
{
    float value = 0.0f;
    int32_t propertyId = -1;

    static StateValue Literal(float v) { return {v, -1}; }
    static StateValue Property(int32_t id) { return {0.0f, id}; }
    float Resolve(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    bool operator==(const StateValue&) const = default;
};

// The device objects for one key.
struct PassStateObjects
{
    int32_t key = 0;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceRasterState* raster = nullptr;
    DeviceStencilState* stencil = nullptr;
};

class PassState
{
public:
    enum BlendValue : int32_t
    {
        kBlendSourceColor = 0,
        kBlendDestinationColor,
        kBlendSourceAlpha,
        kBlendDestinationAlpha,
        kBlendColorOperation,
        kBlendAlphaOperation,
        kBlendWriteMask,
        kBlendAlphaToMask,
        kBlendValueCount,
    };
    enum DepthValue : int32_t
    {
        kDepthWrite = 0,
        kDepthComparison,
        kDepthValueCount,
    };
    enum RasterValue : int32_t
    {
        kRasterCullMode = 0,
        kRasterDepthBias,
        kRasterSlopeDepthBias,
        kRasterValueCount,
    };
    // Masks, then blocks of four (comparison, pass, fail, depth fail): both faces, front, back.
    enum StencilValue : int32_t
    {
        kStencilReadMask = 0,
        kStencilWriteMask = 1,
        kStencilBothFaces = 2,
        kStencilFrontFaces = 6,
        kStencilBackFaces = 10,
        kStencilValueCount = 14,
    };
    static constexpr int32_t kStageCount = 6;
    // ComputeStateKey hashes this many values from the stack; more take a temporary block.
    static constexpr int32_t kStackKeyValues = 496;

    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Chooses the programs, hands them to the device and sets the state objects for key.
    const ShaderChannelBindings* ApplyPassState(int32_t key, const ShaderPropertySheet* material,
                                                const ShaderPassContext& context, Shader* shader, Pass* pass);
    // The variant of each stage for the context's keywords; a variant the device rejects is
    // chosen again (at most ten times), and a pass that cannot draw takes the error shader's.
    void SelectSubPrograms(Shader* shader, Pass* pass, SubProgram* out[kStageCount], const ShaderPassContext& context);
    void PrepareStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    int32_t ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    // The key of the values of the given float properties: a material keys a whole shader's state
    // by the shader's list.
    static int32_t ComputeStateKey(const std::vector<int32_t>& propertyIds, const ShaderPropertySheet* material,
                                   const ShaderPropertySheet* global);
    // Lists the properties the values read, here and (once each) in the shader's list.
    void CollectStateProperties(const ShaderPropertySheet* defaultProperties, std::vector<int32_t>& shaderStateIds);
    void AddStageProgram(int32_t stage, Program* program);
    void PurgeUnsupportedVariants(Shader* shader);
    bool IsSupported() const;

    // The entry for key, null when there is none.
    const PassStateObjects* FindStateObjects(int32_t key) const;
    const std::vector<PassStateObjects>& GetStateObjects() const { return m_StateObjects; }
    Program* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    bool IsBroken() const { return m_Broken; }
    bool HasUndeclaredStateProperties() const { return m_HasUndeclaredStateProperties; }
    const std::vector<int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    const std::vector<ShaderKeywordSet>& GetCollectedUnsupported() const { return m_CollectedUnsupported; }

    StateValue stencilReference = StateValue::Literal(0.0f);
    StateValue blend[kBlendValueCount];
    StateValue depth[kDepthValueCount];
    StateValue raster[kRasterValueCount];
    StateValue stencil[kStencilValueCount];
    int32_t lightMode = 0;
    int32_t gpuProgramId = -1;

private:
    bool IsStencilBlockUnset(int32_t first) const;

    std::vector<PassStateObjects> m_StateObjects;
    Program* m_Programs[kStageCount] = {};
    std::vector<ShaderKeywordSet> m_CollectedUnsupported;
    std::vector<int32_t> m_StatePropertyIds;
    bool m_Broken = false;
    bool m_HasUndeclaredStateProperties = false;
};

} // namespace Corvan

// Returns every grab texture to the temporary pool and forgets the named ones; the camera code
// calls it once its temporary textures go back after rendering.
void ReleaseGrabTextures();
// The grab textures held now: the unnamed one (or none) and the named ones.
int32_t GetGrabTextureCount();

// A program's texture binding from a property's texture value; texture 0 binds the built-in
// default texture of the value's dimension.
void MakeTextureBinding(const TexturePropertyValue& value, int32_t textureUnit, int32_t samplerData,
                        GfxTextureBinding& out);
// A texture value with no texture yet, the given declared dimension and the built-in fallback
// named by defaultTextureName (none for null or empty).
void InitTexturePropertyValue(TexturePropertyValue& value, const char* defaultTextureName, int32_t declaredDimension);
