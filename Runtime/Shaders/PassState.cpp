/*
 * Resolves a pass's render state and stage programs against property sheets and hands the result
 * to the device. The property-driven state values are hashed into a key, and one set of device
 * state objects is kept per key, to be looked up when the pass is applied. CollectStateProperties
 * has to run before a key is computed, as it gathers the ids that are hashed. Choosing programs
 * can reject keyword sets, purge variants and end with the error shader's programs. Grab passes go
 * another way: they copy the current target into a texture that stays in file-level storage until
 * ReleaseGrabTextures.
 */
#include "Runtime/Shaders/PassState.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Graphics/DeviceClear.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Utilities/Hash.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kStateHashSeed = 0x9747B28Cu;
// Bounds the restarts in SelectSubPrograms: the tenth rejection gives up on the pass's own
// programs.
constexpr int32_t kMaxReselections = 10;
constexpr int32_t kGlslImplType = 6;
// Ids from here up are left out of the state key and of the shader's list of state properties.
constexpr int32_t kBuiltinIdBase = 0x40000000;

// Truncates toward zero before clamping: with a range of 0 to 10, 2.9 gives 2, -0.5 gives 0 and
// 12.7 gives 10.
int32_t ClampInt(float value, int32_t low, int32_t high)
{
    return std::clamp(int32_t(value), low, high);
}

bool Contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The grab textures: the unnamed pass's and one per grab texture name, until released.
struct GrabTextures
{
    RenderTexture* unnamed = nullptr;
    std::vector<std::pair<int32_t, RenderTexture*>> named;
};
GrabTextures s_GrabTextures;

int32_t DefaultGrabTextureName()
{
    // Looked up on first use, not during static initialisation, and kept from then on.
    static const int32_t s_Name = GetPropertyID("_GrabTexture");
    return s_Name;
}

// A temporary texture of the size, in the camera's HDR mode, for grabbing into.
RenderTexture* GetGrabTexture(int32_t width, int32_t height, bool hdr)
{
    return GetTempBufferPool().GetTempBuffer(width, height, 2, hdr ? 9 : 7, 0, 0, 1);
}

// Copies the current target into a texture published to the pass's properties; it needs the
// camera being rendered, and without one there is nothing to grab. A named grab texture is
// grabbed once until ReleaseGrabTextures; the unnamed one every time.
void GrabPassCapture(const Corvan::Pass& pass, const ShaderPassContext& context)
{
    const CurrentCameraView* camera = GetCurrentCameraView();
    if (camera == nullptr)
        return;
    int32_t width;
    int32_t height;
    // An active render texture decides the size; the camera's target size counts only when there
    // is none.
    if (const RenderTexture* active = RenderTexture::GetActive(0))
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        // Adding a half rounds to the nearest pixel: 1279.7 becomes 1280, where plain truncation
        // would give 1279.
        width = int32_t(camera->targetWidth + 0.5f);
        height = int32_t(camera->targetHeight + 0.5f);
    }

    RenderTexture* texture = nullptr;
    bool grab = false;
    if (pass.grabTextureName != -1)
    {
        // An entry is added only when this search finds none, so a name matches at most once and
        // the loop needs no break.
        for (const auto& [name, named] : s_GrabTextures.named)
        {
            if (name == pass.grabTextureName && named != nullptr)
                texture = named;
        }
        if (texture == nullptr)
        {
            texture = GetGrabTexture(width, height, camera->hdr);
            if (texture != nullptr)
            {
                texture->SetName("GrabPass Temp");
                s_GrabTextures.named.emplace_back(pass.grabTextureName, texture);
                grab = true;
            }
        }
    }
    else
    {
        // Giving the old texture back before asking for the next keeps at most one unnamed texture
        // held here.
        GetTempBufferPool().ReleaseTempBuffer(s_GrabTextures.unnamed);
        texture = s_GrabTextures.unnamed = GetGrabTexture(width, height, camera->hdr);
        grab = texture != nullptr;
    }
    if (texture == nullptr)
        return;
    if (grab)
    {
        // The texture has the size of the whole target, but only the camera's rectangle is read
        // from the target.
        const RectInt& rect = camera->pixelRect;
        texture->GrabPixelsFromActiveTarget(rect.x, rect.y, rect.width, rect.height);
        texture->CorrectVerticalTexelSize(false);
    }
    // Done for a reused named texture as well, because the property sheet belongs to the context
    // passed in, which may not hold the texture yet.
    texture->SetFilterMode(1);
    // The context is the caller's record of this render's properties: publishing the grabbed
    // texture in it is what a grab pass is for.
    ShaderPropertySheet& properties = const_cast<ShaderPassContext&>(context).properties;
    RenderTexture::SetTextureWithUnitScale(
        properties, pass.grabTextureName != -1 ? pass.grabTextureName : DefaultGrabTextureName(), texture);
}

// The parameter values of one application live here from one apply to the next: pass
// application runs on the main thread only, and the device copies what it keeps.
GpuProgramParamsStream& ParameterScratch()
{
    static GpuProgramParamsStream s_Scratch;
    return s_Scratch;
}

// The built-in default texture of a dimension; none until the built-in textures exist.
TextureId DefaultTextureOf(int32_t /*dimension*/)
{
    return 0;
}
} // namespace

namespace Corvan
{
// An id of -1 marks a literal. Any other id is looked up at each call, so the result can change
// between calls without this value changing.
float StateValue::Resolve(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    if (propertyId == -1)
        return value;
    ShaderPropertySource source;
    return GetShaderFloatProperty(material, global, propertyId, source);
}

PassState::PassState()
{
    // What a pass that states nothing draws with: opaque, depth-tested and written, back faces culled.
    blend[kBlendSourceColor] = StateValue::Literal(1.0f);
    blend[kBlendSourceAlpha] = StateValue::Literal(1.0f);
    blend[kBlendWriteMask] = StateValue::Literal(15.0f);
    depth[kDepthWrite] = StateValue::Literal(1.0f);
    depth[kDepthComparison] = StateValue::Literal(4.0f);
    raster[kRasterCullMode] = StateValue::Literal(2.0f);
    stencil[kStencilReadMask] = StateValue::Literal(255.0f);
    stencil[kStencilWriteMask] = StateValue::Literal(255.0f);
    // Comparison 8 with three operations of 0 is what IsStencilBlockUnset tests for, so a fresh
    // block counts as unset and does not turn the stencil on. The two places have to change
    // together.
    for (int32_t block : {kStencilBothFaces, kStencilFrontFaces, kStencilBackFaces})
    {
        stencil[block] = StateValue::Literal(8.0f);
        for (int32_t i = 1; i < 4; ++i)
            stencil[block + i] = StateValue::Literal(0.0f);
    }
}

PassState::~PassState()
{
    // Gives back the reference that AddStageProgram took for the slot.
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// Tests the four consecutive slots of one block: comparison, then the pass, fail and depth-fail
// operations. A block that states the default values outright reads the same as one that was never
// set.
bool PassState::IsStencilBlockUnset(int32_t first) const
{
    return stencil[first] == StateValue::Literal(8.0f) && stencil[first + 1] == StateValue::Literal(0.0f) &&
           stencil[first + 2] == StateValue::Literal(0.0f) && stencil[first + 3] == StateValue::Literal(0.0f);
}

// The result points into the vector, so it must not be kept across a PrepareStateObjects call,
// which can add an entry and move the others.
const PassStateObjects* PassState::FindStateObjects(int32_t key) const
{
    for (const PassStateObjects& entry : m_StateObjects)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// Returns at once when the key is known, so the key has to stand for the values these sheets give
// now. The first set ever made matters beyond its own key: IsSupported judges it, and
// ApplyPassState falls back on it.
void PassState::PrepareStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    if (FindStateObjects(key) != nullptr)
        return;
    const auto value = [&](const StateValue& v) { return v.Resolve(material, global); };

    PassStateObjects entry;
    entry.key = key;
    GfxBlendState blendState;
    // A property can hold any float, so the clamp comes before the narrowing to uint8_t: 300 ends
    // as 10, while narrowing alone would give 44.
    blendState.srcBlend = uint8_t(ClampInt(value(blend[kBlendSourceColor]), 0, 10));
    blendState.dstBlend = uint8_t(ClampInt(value(blend[kBlendDestinationColor]), 0, 10));
    blendState.srcBlendAlpha = uint8_t(ClampInt(value(blend[kBlendSourceAlpha]), 0, 10));
    blendState.dstBlendAlpha = uint8_t(ClampInt(value(blend[kBlendDestinationAlpha]), 0, 10));
    blendState.blendOp = uint8_t(ClampInt(value(blend[kBlendColorOperation]), 0, 35));
    blendState.blendOpAlpha = uint8_t(ClampInt(value(blend[kBlendAlphaOperation]), 0, 35));
    blendState.renderTargetWriteMask = uint32_t(ClampInt(value(blend[kBlendWriteMask]), 0, 15));
    // Switches are compared with zero and not truncated, so 0.5 turns one on, where the integer
    // fields would read it as 0.
    blendState.alphaToMask = value(blend[kBlendAlphaToMask]) != 0.0f;

    GfxDepthState depthState;
    depthState.depthWrite = value(depth[kDepthWrite]) != 0.0f;
    depthState.depthFunc = ClampInt(value(depth[kDepthComparison]), 0, 8);

    GfxRasterState rasterState;
    const int32_t cullMode = ClampInt(value(raster[kRasterCullMode]), 0, 2);
    rasterState.cullMode = cullMode;
    // The constant bias loses its fraction, so 1.5 acts as 1, while the slope bias is passed on
    // unrounded.
    rasterState.depthBias = float(int32_t(value(raster[kRasterDepthBias])));
    rasterState.slopeScaledDepthBias = value(raster[kRasterSlopeDepthBias]);

    GfxStencilState stencilState;
    // The masks are cut to their low eight bits and not clamped, so 255 stays 255 and 256 becomes
    // 0.
    stencilState.readMask = uint8_t(int32_t(value(stencil[kStencilReadMask])));
    stencilState.writeMask = uint8_t(int32_t(value(stencil[kStencilWriteMask])));
    int32_t front = kStencilFrontFaces;
    int32_t back = kStencilBackFaces;
    // The both-faces block stands for a face unless that face is culled, where its own block
    // still describes what the other side would do.
    if (!IsStencilBlockUnset(kStencilBothFaces))
    {
        // With cull mode 2, the front takes the both-faces block and the back keeps its own; with
        // 1 it is the other way round, and with 0 both faces share the one block.
        front = cullMode == 1 ? kStencilFrontFaces : kStencilBothFaces;
        back = cullMode == 2 ? kStencilBackFaces : kStencilBothFaces;
    }
    const auto fill = [&](int32_t block, GfxStencilFaceState& face) {
        // An unset block leaves the face at the defaults of GfxStencilFaceState. One block that is
        // set is enough to enable the stencil for the whole state.
        if (IsStencilBlockUnset(block))
            return;
        face.stencilFunc = uint8_t(ClampInt(value(stencil[block]), 0, 8));
        face.stencilPassOp = uint8_t(ClampInt(value(stencil[block + 1]), 0, 7));
        face.stencilFailOp = uint8_t(ClampInt(value(stencil[block + 2]), 0, 7));
        face.stencilZFailOp = uint8_t(ClampInt(value(stencil[block + 3]), 0, 7));
        stencilState.stencilEnable = true;
    };
    fill(front, stencilState.front);
    fill(back, stencilState.back);

    GfxDevice& device = GetGfxDevice();
    entry.blend = device.CreateBlendState(blendState);
    entry.depth = device.CreateDepthState(depthState);
    entry.raster = device.CreateRasterState(rasterState);
    entry.stencil = device.CreateStencilState(stencilState);
    m_StateObjects.push_back(entry);
}

int32_t PassState::ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    return ComputeStateKey(m_StatePropertyIds, material, global);
}

int32_t PassState::ComputeStateKey(const std::vector<int32_t>& propertyIds, const ShaderPropertySheet* material,
                                   const ShaderPropertySheet* global)
{
    const size_t count = propertyIds.size();
    // Without property-driven state there is nothing to vary, so the pass needs a single set of
    // objects, kept under key 0.
    if (count == 0)
        return 0;
    float stackValues[kStackKeyValues];
    float* values = stackValues;
    // Short lists stay on the stack; a temporary block is taken only for more than kStackKeyValues
    // ids and is freed below, once the hash is made.
    if (count > size_t(kStackKeyValues))
        values = static_cast<float*>(MIREL_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(float), 16));
    for (size_t i = 0; i < count; ++i)
    {
        ShaderPropertySource source;
        // The values are stored in the order of propertyIds and without the ids, so keys can be
        // compared only when they come from the same list.
        values[i] = GetShaderFloatProperty(material, global, propertyIds[i], source);
    }
    // The hash reads the raw bytes of the floats, so 0.0 and -0.0 give different keys though they
    // compare equal; the cost is a second set of equal objects.
    const int32_t key = int32_t(MurmurHash2A(values, count * sizeof(float), kStateHashSeed));
    if (values != stackValues)
        MIREL_FREE(kMemTempAlloc, values);
    return key;
}

void PassState::CollectStateProperties(const ShaderPropertySheet* defaultProperties,
                                       std::vector<int32_t>& shaderStateIds)
{
    m_StatePropertyIds.clear();
    m_HasUndeclaredStateProperties = false;
    // The visiting order fixes the order of m_StatePropertyIds, and with it the order of the
    // floats that are hashed into the key.
    const StateValue* order[] = {
        &blend[kBlendSourceColor],      &blend[kBlendDestinationColor], &blend[kBlendSourceAlpha],
        &blend[kBlendDestinationAlpha], &blend[kBlendWriteMask],        &blend[kBlendAlphaToMask],
        &blend[kBlendColorOperation],   &blend[kBlendAlphaOperation],
    };
    const auto visit = [&](const StateValue& v) {
        const int32_t id = v.propertyId;
        // Literals and built-in values are no property of the shader's.
        if (id < 0 || id >= kBuiltinIdBase)
            return;
        if (!Contains(m_StatePropertyIds, id))
            m_StatePropertyIds.push_back(id);
        // This list is the caller's and is not cleared here, so it can gather the ids of several
        // passes without duplicates.
        if (!Contains(shaderStateIds, id))
            shaderStateIds.push_back(id);
        // An id with no float in the default sheet counts as undeclared, and without a sheet each
        // id that gets this far does. One is enough to make ApplyPassState compute the key afresh
        // at each application.
        if (defaultProperties == nullptr || defaultProperties->FindProperty(kShaderPropertyFloat, id) < 0)
            m_HasUndeclaredStateProperties = true;
    };
    for (const StateValue* v : order)
        visit(*v);
    for (const StateValue& v : depth)
        visit(v);
    for (const StateValue& v : raster)
        visit(v);
    // The stencil reference is not visited: it is resolved at each application and handed over
    // beside the stencil object, so it needs no place in the key.
    for (const StateValue& v : stencil)
        visit(v);
}

void PassState::AddStageProgram(int32_t stage, Program* program)
{
    if (program == nullptr)
        return;
    // A program without variants is not stored; the slot keeps what it had, and IsSupported
    // answers false from here on.
    if (!program->HasVariants())
    {
        m_Broken = true;
        return;
    }
    const std::vector<ShaderKeywordSet>& unsupported = program->GetUnsupportedKeywords();
    // The sets are gathered over the stages, so that PurgeUnsupportedVariants can take what one
    // stage cannot run away from the others too.
    m_CollectedUnsupported.insert(m_CollectedUnsupported.end(), unsupported.begin(), unsupported.end());
    // The new reference is taken before the old one is released, so adding the program that
    // already fills the slot cannot drop its last reference.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->UpdateUsesShadows();
}

// Applies the sets collected from all stages to each stage, since the stages of a pass have to run
// with one keyword set. A stage left without variants breaks the whole pass. The collected list is
// not cleared here, so a later call applies it again.
void PassState::PurgeUnsupportedVariants(Shader* /*shader*/)
{
    if (m_CollectedUnsupported.empty())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveUnsupportedVariants(m_CollectedUnsupported);
        if (!program->HasVariants())
            m_Broken = true;
    }
}

// Judges the blend description of the first state set only, so PrepareStateObjects should have run
// before. Without a set, a default GfxBlendState is tested against the device's capabilities.
bool PassState::IsSupported() const
{
    if (m_Broken)
        return false;
    // The device's object holds the description it was made from.
    const DeviceBlendState* object = m_StateObjects.empty() ? nullptr : m_StateObjects.front().blend;
    const GfxBlendState description = object != nullptr ? object->sourceState : GfxBlendState();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const int32_t colorOp = description.blendOp;
    const int32_t alphaOp = description.blendOpAlpha;
    if ((description.srcBlend == 3 || description.srcBlend == 6 || description.dstBlend == 2 ||
         description.dstBlend == 4) &&
        !caps.hasBlendColorFactors)
        return false;
    // One set of factors and one operation then serve both colour and alpha, so the two sides have
    // to be equal.
    if (!caps.hasSeparateAlphaBlend && (description.srcBlend != description.srcBlendAlpha ||
                                        description.dstBlend != description.dstBlendAlpha || colorOp != alphaOp))
        return false;
    const auto inRange = [](int32_t op, int32_t low, int32_t high) { return op >= low && op <= high; };
    if ((inRange(colorOp, 1, 2) || inRange(alphaOp, 1, 2)) && !caps.hasBlendSubtract)
        return false;
    if ((inRange(colorOp, 3, 4) || inRange(alphaOp, 3, 4)) && !caps.hasBlendMinMax)
        return false;
    if (inRange(colorOp, 5, 20) && !caps.hasBlendLogicOps)
        return false;
    // Operations 21 to 35 need the capability and the same operation on both sides, while 5 to 20
    // are tested on the colour side alone.
    if (inRange(colorOp, 21, 35) && (!caps.hasBlendAdvanced || alphaOp != colorOp))
        return false;
    // Catches what the test above lets through: colour operation 0 with alpha operation 25 is
    // outside its range on the colour side and is refused here.
    if (inRange(alphaOp, 21, 35) && alphaOp != colorOp)
        return false;
    return true;
}

// Asks the stages in turn for a variant. When one is rejected, the keyword sets go on the
// unsupported list of every stage present and the walk starts over, because choices made before
// that may no longer fit. If the restarts run out, a purge leaves the pass broken, or a fragment
// program of kGlslImplType has no vertex program beside it, the output is filled from the error
// shader instead. A stage without a program comes out as null.
void PassState::SelectSubPrograms(Shader* shader, Pass* pass, SubProgram* out[kStageCount],
                                  const ShaderPassContext& context)
{
    const RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const ShaderKeywordSet& requested = context.keywords;
    ShaderKeywordSet chosen;
    int32_t retries = 0;
    bool reselected = false;
    bool exhausted = false;
    for (int32_t stage = 0; stage < kStageCount; ++stage)
    {
        Program* program = m_Programs[stage];
        if (program == nullptr)
        {
            out[stage] = nullptr;
            continue;
        }
        int32_t status = kSubProgramOk;
        out[stage] = program->GetSubProgram(tree, pass, requested, chosen, status);
        if (status != kSubProgramRejected)
            continue;
        // Every stage must agree on one keyword set, so every stage forgets both sets.
        for (int32_t k = 0; k < kStageCount; ++k)
        {
            if (m_Programs[k] == nullptr)
                continue;
            m_Programs[k]->AddUnsupportedKeywords(requested);
            m_Programs[k]->AddUnsupportedKeywords(chosen);
            out[k] = nullptr;
        }
        ++retries;
        reselected = true;
        // The loop's own increment turns -1 into 0, so the walk begins again at the first stage.
        if (retries < kMaxReselections)
            stage = -1;
        else
            exhausted = true;
    }

    if (reselected)
    {
        // The lists that grew during the walk are merged and purged once, after the last restart.
        for (Program* program : m_Programs)
        {
            if (program == nullptr)
                continue;
            const std::vector<ShaderKeywordSet>& unsupported = program->GetUnsupportedKeywords();
            m_CollectedUnsupported.insert(m_CollectedUnsupported.end(), unsupported.begin(), unsupported.end());
        }
        PurgeUnsupportedVariants(shader);
    }

    // A pass that was already marked broken does not switch to the error shader by that alone; it
    // takes a reselection in this call as well.
    const bool brokenNow = reselected && m_Broken;
    const SubProgram* fragment = out[kShaderStageFragment];
    const bool glslWithoutVertex = out[kShaderStageVertex] == nullptr && fragment != nullptr &&
                                   fragment->GetGpuProgram() != nullptr &&
                                   fragment->GetGpuProgram()->implType == kGlslImplType;
    if (!exhausted && !brokenNow && !glslWithoutVertex)
        return;

    // Drawn with the error shader's programs, so a broken shader stays visible.
    for (int32_t stage = 0; stage < kStageCount; ++stage)
        out[stage] = nullptr;
    Shader* errorShader = Shader::GetErrorShader();
    const RuntimeShader* errorTree = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    if (errorTree != nullptr && errorTree->GetSubShaderCount() != 0 &&
        errorTree->GetActiveSubShader().GetPassCount() != 0)
    {
        const Pass& errorPass = *errorTree->GetActiveSubShader().GetPass(0);
        for (int32_t stage = 0; stage < kStageCount; ++stage)
        {
            const Program* program = errorPass.state.GetProgram(stage);
            if (program == nullptr || program->GetVariants().empty())
                continue;
            // The first variant is taken whatever its keywords. It does not come through
            // GetSubProgram, so its GPU program is ensured here before it is handed out.
            SubProgram* variant = program->GetVariants().front();
            variant->EnsureGpuProgram();
            out[stage] = variant;
        }
    }
    // Running out of restarts and breaking in the purge both imply a reselection, so the other
    // branch is reached only through the missing vertex program.
    if (reselected)
        Shader::MarkNeedsVariantPurge(shader);
    else
        Shader::MarkNeedsErrorShader(shader);
}

// Sets the programs first, then the blend, depth and raster objects, then the stencil. The key
// should come from ComputeStateKey with the same sheets and have been prepared beforehand. Returns
// the channel bindings of the vertex variant in use, which may be the error shader's, or null
// without a vertex stage.
const ShaderChannelBindings* PassState::ApplyPassState(int32_t key, const ShaderPropertySheet* material,
                                                       const ShaderPassContext& context, Shader* shader, Pass* pass)
{
    SubProgram* subPrograms[kStageCount];
    SelectSubPrograms(shader, pass, subPrograms, context);

    // Device shader types are the vertex and fragment stages.
    static_assert(kShaderVertex == kShaderStageVertex - 1 && kShaderFragment == kShaderStageFragment - 1);
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* global = &context.properties;
    if (device.IsThreadable())
    {
        GpuProgramParamsStream& buffer = ParameterScratch();
        buffer.Clear();
        GpuProgram* programs[kStageCount];
        const GpuProgramParameters* parameters[kStageCount];
        const uint8_t* blocks[kStageCount];
        FillGpuProgramParameterBlocks(buffer, programs, parameters, blocks, subPrograms, material, global);
        // The arrays are indexed by stage, so they are advanced to the vertex stage to match the
        // device's numbering, in which the vertex program comes first. The other branch makes the
        // same shift with type + kShaderStageVertex.
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs + kShaderStageVertex,
                                                                       parameters + kShaderStageVertex,
                                                                       blocks + kShaderStageVertex);
    }
    else
    {
        const GpuProgram* programs[kShaderTypeCount];
        GpuProgramParameters* parameters[kShaderTypeCount];
        for (int32_t type = 0; type < kShaderTypeCount; ++type)
        {
            SubProgram* subProgram = subPrograms[type + kShaderStageVertex];
            // A missing stage is passed on as null in both arrays, so the device is told about it
            // and the entry is never left unset.
            programs[type] = subProgram != nullptr ? subProgram->GetGpuProgram() : nullptr;
            parameters[type] = subProgram != nullptr ? &subProgram->GetParameters() : nullptr;
        }
        device.SetShadersWithProperties(programs, parameters, material, global);
    }
    const SubProgram* vertex = subPrograms[kShaderStageVertex];
    const ShaderChannelBindings* channels = vertex != nullptr ? &vertex->GetChannels() : nullptr;

    // Values read from undeclared (typically global) properties can change under the material.
    if (m_HasUndeclaredStateProperties)
    {
        // Replaces the caller's key, and the objects for the new one are made before the lookup
        // below, which then finds them.
        key = ComputeStateKey(material, global);
        PrepareStateObjects(key, material, global);
    }
    const PassStateObjects* entry = FindStateObjects(key);
    // A key that was never prepared falls back on the first set, so the pass still draws with some
    // state of its own; with no set at all, the device keeps its blend, depth and raster state.
    if (entry == nullptr && !m_StateObjects.empty())
        entry = &m_StateObjects.front();
    if (entry != nullptr)
    {
        device.SetBlendState(entry->blend);
        device.SetDepthState(entry->depth);
        device.SetRasterState(entry->raster);
    }
    const int32_t reference = int32_t(stencilReference.Resolve(material, global));
    // When the stencil state is not this pass's to set, only the reference value reaches the
    // device.
    if (context.stencilStateAllowed)
    {
        if (entry != nullptr)
            device.SetStencilState(entry->stencil, reference);
    }
    else
        device.SetStencilRefBits(uint32_t(reference));
    return channels;
}

// --- Pass application ---

const ShaderChannelBindings* Pass::Apply(int32_t key, const ShaderPropertySheet* material,
                                         const ShaderPassContext& context, Shader* shader)
{
    // Only a normal pass can return channel bindings; a grab pass does its copy and returns null,
    // as does any other kind.
    if (m_Kind == kNormal)
        return state.ApplyPassState(key, material, context, shader, this);
    if (m_Kind == kGrab)
        GrabPassCapture(*this, context);
    return nullptr;
}

// Hashes the pass's identity, the keywords and the parameter values that each stage's chosen
// variant would receive. Choosing variants goes through GetSubProgram as in drawing, but a
// rejection is not retried here: a stage that yields null adds nothing to the hash.
int32_t Pass::ComputePropertiesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                    const ShaderPropertySheet* global, Shader* shader)
{
    const RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    std::vector<uint8_t> bytes;
    const Pass* self = this;
    const uint64_t words[2] = {keywords.GetWord(0), keywords.GetWord(1)};
    // The address keeps two passes with equal values apart. It also means that the hash has no
    // meaning in another run of the program.
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&self), reinterpret_cast<const uint8_t*>(&self + 1));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words + 2));
    GpuProgramParamsStream values;
    for (int32_t stage = 0; stage < PassState::kStageCount; ++stage)
    {
        Program* program = state.GetProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet chosen;
        int32_t status = kSubProgramOk;
        SubProgram* subProgram = program->GetSubProgram(tree, this, keywords, chosen, status);
        if (subProgram == nullptr)
            continue;
        // The stream is reused and holds one stage at a time, while bytes goes on growing over all
        // of them.
        values.Clear();
        bool anyTextureMissing = false;
        PrepareValues(subProgram->GetParameters(), material, global, values, nullptr, anyTextureMissing);
        bytes.insert(bytes.end(), values.Data(), values.Data() + values.Size());
    }
    return int32_t(MurmurHash2A(bytes.data(), bytes.size(), kStateHashSeed));
}

} // namespace Corvan

// Ends the reuse of named grab textures: the next pass with such a name finds no entry and grabs
// again. Both records are emptied along with the release, so no pointer to a returned texture
// stays behind.
void ReleaseGrabTextures()
{
    TempBufferPool& pool = GetTempBufferPool();
    pool.ReleaseTempBuffer(s_GrabTextures.unnamed);
    s_GrabTextures.unnamed = nullptr;
    for (const auto& [name, texture] : s_GrabTextures.named)
        pool.ReleaseTempBuffer(texture);
    s_GrabTextures.named.clear();
}

int32_t GetGrabTextureCount()
{
    // Counts the unnamed texture as one and each named entry as one; entries are added only with a
    // texture, so none is empty.
    return (s_GrabTextures.unnamed != nullptr ? 1 : 0) + int32_t(s_GrabTextures.named.size());
}

void MakeTextureBinding(const TexturePropertyValue& value, int32_t textureUnit, int32_t samplerData,
                        GfxTextureBinding& out)
{
    out.textureUnit = textureUnit;
    out.samplerData = samplerData;
    // Texture id 0 means that no texture is set, and the default for the value's dimension takes
    // its place.
    out.texture = value.textureId != 0 ? TextureId(value.textureId) : DefaultTextureOf(value.dimension);
}

void InitTexturePropertyValue(TexturePropertyValue& value, const char* defaultTextureName, int32_t declaredDimension)
{
    value.textureId = 0;
    value.declaredDimension = declaredDimension;
    value.defaultTexture = -1;
    // A null or empty name leaves defaultTexture at -1; any other name is stored as its property
    // index, not as text.
    if (defaultTextureName != nullptr && defaultTextureName[0] != '\0')
    {
        FastPropertyName name;
        name.Init(defaultTextureName);
        value.defaultTexture = name.index;
    }
}
