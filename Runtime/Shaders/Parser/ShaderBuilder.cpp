/*
 * Converts a parse tree into the run-time tree from the top down: shader, sub-shaders, passes,
 * then stage programs and their variants. Default properties go into the tree first, because each
 * normal pass prepares its state objects against them. Within a pass, the state comes before the
 * programs, which take their program id from it, and both add to the pass's list of property ids.
 * Parts the device cannot run come back as null and are skipped by the level above, while a failed
 * use pass drops its whole sub-shader. Fallback and dependencies are resolved last.
 */
#include "Runtime/Shaders/Parser/ShaderBuilder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <string_view>

namespace
{
// Renderer values whose program creation differs from the rest: one makes every variant's device
// program at once, the other keeps variants without parameters.
constexpr int32_t kRendererCreatesProgramsAtOnce = 13;
constexpr int32_t kRendererWithoutParameters = 15;

// Without a device the answer is the null renderer, which BuildProgramFromParse treats as able to
// run native-shadow variants.
int32_t CurrentRenderer()
{
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

bool TagEquals(const ShaderTagMap& tags, int32_t key, const char* value)
{
    // Tag values are stored as ids, so the text is turned into an id before comparing. A missing
    // key counts as not equal.
    const auto it = tags.find(key);
    return it != tags.end() && it->second == ShaderTagNameToID(value);
}

void AddSortedUnique(std::vector<int32_t>& ids, int32_t id)
{
    // The list must already be sorted. With 3, 7, 9 in it, adding 7 finds the equal entry and
    // changes nothing, while adding 8 stops at 9 and inserts before it, giving 3, 7, 8, 9.
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at == ids.end() || *at != id)
        ids.insert(at, id);
}

// Property ids from 0x40000000 up are the built-in values, which every pass reads anyway.
constexpr int32_t kFirstBuiltinPropertyId = 0x40000000;

// The returned sheet carries the creator's reference, which BuildShaderFromParse releases once the
// tree has the sheet.
ShaderPropertySheet* BuildDefaultProperties(const Corvan::ParserShader& parsed)
{
    auto* sheet = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    for (const Corvan::ParserProperty& property : parsed.properties)
    {
        const int32_t id = GetPropertyID(property.name.c_str());
        const bool gamma = (property.flags & Corvan::ParserProperty::kGamma) != 0;
        switch (property.kind)
        {
        case Corvan::ParserProperty::kColor:
            // Colours are marked as gamma whatever their flags say; vectors and floats are marked
            // only when the property carries kGamma.
            sheet->SetVector(id, property.defaultValue, true);
            break;
        case Corvan::ParserProperty::kVector:
            sheet->SetVector(id, property.defaultValue, gamma);
            break;
        case Corvan::ParserProperty::kFloat:
        case Corvan::ParserProperty::kRange:
            // A float or range default sits in the first of the four default numbers; the others
            // are ignored.
            sheet->SetFloat(id, gamma, property.defaultValue[0]);
            break;
        case Corvan::ParserProperty::kTexture:
        {
            // The default texture is passed on as a property id made from its name, with -1 when
            // the text names none.
            const TexturePropertyDescription description = {property.textureDimension,
                                                            property.defaultTexture.empty()
                                                                ? -1
                                                                : GetPropertyID(property.defaultTexture.c_str())};
            sheet->AddTextureProperty(id, &description);
            break;
        }
        default:
            break;
        }
    }
    return sheet;
}

// A use pass's reference: the shader's name before the last slash, the pass's after it. No length
// limit: a name of any length resolves or fails by name.
bool AddUsedPasses(const core::string& reference, Corvan::SubShader& subShader, std::vector<int32_t>& dependencies,
                   bool keepList, ShaderErrors& errors)
{
    const std::string_view text(reference.data(), reference.size());
    // Searching from the end lets the shader name contain slashes itself: "Foo/Bar/BASE" splits at
    // index 7 into shader "Foo/Bar" and pass "BASE".
    const size_t slash = text.rfind('/');
    // A slash at index 0 would leave an empty shader name, so "/BASE" is refused just like a text
    // with no slash.
    if (slash == std::string_view::npos || slash == 0)
    {
        core::string message = "UsePass: unable to separate shader/passname part in '";
        message += reference;
        message += "'";
        errors.Add(message.c_str(), -1, false);
        return false;
    }
    const core::string shaderName(reference.c_str(), slash);
    Shader* found = FindShaderForDependency(shaderName, dependencies, keepList);
    // The shader referred to must already have a run-time tree with a sub-shader in it. Otherwise
    // the use pass fails with no message added here, and the caller drops the sub-shader.
    if (found == nullptr || found->GetRuntimeShader() == nullptr || found->GetRuntimeShader()->GetSubShaderCount() == 0)
        return false;
    std::vector<Corvan::Pass*> passes;
    // Only the first sub-shader of the other shader is searched. The pass name is the tail of the
    // reference, read up to its terminating zero.
    found->GetRuntimeShader()->GetSubShader(0).FindPassesByName(reference.c_str() + slash + 1, passes);
    // Several passes may share the name, and all those found are added in order. They are the
    // other shader's own Pass objects, not copies.
    for (Corvan::Pass* pass : passes)
        subShader.AddPass(pass);
    return !passes.empty();
}

// Keeps just one half of the parsed value: the number when propertyId is -1, otherwise the
// property id, in which case the number beside it is dropped.
Corvan::StateValue RuntimeValue(const Corvan::StateValue& parsed)
{
    return parsed.propertyId == -1 ? Corvan::StateValue::Literal(parsed.value)
                                   : Corvan::StateValue::Property(parsed.propertyId);
}

void CopyChannels(const Corvan::ParserChannels& parsed, ShaderChannelBindings& channels)
{
    // The parser marks a target without a source as -1, which survives the narrowing to int8_t.
    for (int32_t target = 0; target < kShaderInputCount; ++target)
        channels.channels[target] = int8_t(parsed.source[target]);
    channels.inputMask = parsed.targetMask;
    channels.channelMask = parsed.sourceMask;
    // A variant that declares no channels still gets one binding, from 0 to 0, so the input mask
    // is not left as it was parsed.
    if (channels.inputMask == 0)
        channels.Bind(0, 0);
}

// Registers everything the variant reads by name. Each call also receives the pass's property id
// list, so the pass gathers the ids used by all its variants across all stages.
void AddParameters(const Corvan::ParserSubProgram& parsed, Corvan::SubProgram& subProgram, Corvan::Pass& pass)
{
    GpuProgramParameters& parameters = subProgram.GetParameters();
    std::vector<int32_t>* known = &pass.programPropertyIds;
    // The -1 stands where a constant buffer's position would go: these values lie outside any
    // buffer.
    for (const Corvan::ParserVectorParam& param : parsed.vectorParams)
        parameters.AddValueParam(param.index, param.type, param.columns, param.name.c_str(), -1, known);
    for (const Corvan::ParserMatrixParam& param : parsed.matrixParams)
        parameters.AddMatrixParam(param.index, param.type, param.name.c_str(), param.rows, 4, -1, known);
    GfxDevice* device = GetGfxDevicePtr();
    for (const Corvan::ParserConstantBuffer& buffer : parsed.constantBuffers)
    {
        // Rounds the size up to a multiple of 16: 20 becomes 32, 32 stays 32 and 0 stays 0. The
        // parameters and the device must be given the same rounded size.
        const int32_t size = (buffer.size + 15) & ~15;
        // The buffer is added before its members because they refer to it by the position returned
        // here.
        const int32_t position = parameters.AddConstantBuffer(buffer.name.c_str(), size);
        // With no device the layout is still recorded in the parameters; only the device's buffer
        // is not created.
        if (device != nullptr)
            device->CreateConstantBuffer(GetPropertyID(buffer.name.c_str()), size);
        for (const Corvan::ParserVectorParam& param : buffer.vectorParams)
            parameters.AddValueParam(param.index, param.type, param.columns, param.name.c_str(), position, known);
        for (const Corvan::ParserMatrixParam& param : buffer.matrixParams)
            parameters.AddMatrixParam(param.index, param.type, param.name.c_str(), param.rows, 4, position, known);
    }
    parameters.EnsureIndex();
    for (const Corvan::ParserTextureParam& param : parsed.textureParams)
        parameters.AddTextureParam(param.index, param.samplerIndex, param.name.c_str(), param.dimension, known);
    for (const Corvan::ParserBufferBinding& param : parsed.bufferBindings)
        parameters.AddBufferParam(param.index, param.name.c_str(), known, 0, 0);
}
} // namespace

Corvan::RuntimeShader* BuildShaderFromParse(const Corvan::ParserShader& parsed, std::vector<int32_t>& dependencies,
                                            bool keepList, ShaderErrors& errors, Shader* shader)
{
    // With keepList the ids already in the list are what use passes look shaders up in, so it must
    // not be emptied.
    if (!keepList)
        dependencies.clear();
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    tree->auxiliaryName = parsed.customEditorName;
    // Without a Fallback both names are only empty alike; that is no fallback to itself.
    if (!parsed.fallbackName.empty() && parsed.fallbackName == parsed.name)
    {
        // This is a warning, not an error: the build goes on and the tree's fallback name is
        // simply not set.
        core::string message = "can't fallback to the same shader name '";
        message += parsed.fallbackName;
        message += "'";
        errors.Add(message.c_str(), 0, true);
    }
    else
        tree->fallbackName = parsed.fallbackName;
    for (const auto& dependency : parsed.dependencies)
        tree->dependencies.emplace_back(dependency.first, dependency.second);

    // Must be in the tree before any sub-shader is built, since BuildPassStateFromParse reads the
    // defaults back from the tree to resolve state values that name a property.
    ShaderPropertySheet* defaults = BuildDefaultProperties(parsed);
    tree->SetDefaultProperties(defaults);
    // Gives up the creator's reference; from here on the tree's hold keeps the sheet alive.
    defaults->Release();

    for (const Corvan::ParserSubShader* parsedSubShader : parsed.subShaders)
    {
        // A null sub-shader is left out and the rest keep their order, so one unusable sub-shader
        // does not stop the others.
        if (Corvan::SubShader* subShader =
                BuildSubShaderFromParse(*parsedSubShader, *tree, dependencies, keepList, errors, shader))
            tree->AddSubShader(subShader);
    }
    // Runs after the shader's own sub-shaders are in place, and before ParseAndBuildShader counts
    // what the tree holds.
    tree->ResolveFallback(dependencies, keepList);
    tree->ResolveDependencies(dependencies, keepList);
    return tree;
}

Corvan::SubShader* BuildSubShaderFromParse(const Corvan::ParserSubShader& parsed, Corvan::RuntimeShader& tree,
                                           std::vector<int32_t>& dependencies, bool keepList, ShaderErrors& errors,
                                           Shader* shader)
{
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    for (const Corvan::ParserBasePass* parsedPass : parsed.passes)
    {
        switch (parsedPass->kind)
        {
        case Corvan::ParserBasePass::kPass:
            // A null pass is merely skipped. A sub-shader whose passes were all skipped this way
            // is still returned, empty, and counts as a sub-shader of the tree.
            if (Corvan::Pass* pass =
                    BuildPassFromParse(static_cast<const Corvan::ParserPass&>(*parsedPass), tree, shader))
                subShader->AddPass(pass);
            break;
        case Corvan::ParserBasePass::kGrabPass:
            subShader->AddPass(BuildGrabPassFromParse(static_cast<const Corvan::ParserGrabPass&>(*parsedPass)));
            break;
        case Corvan::ParserBasePass::kUsePass:
            if (!AddUsedPasses(static_cast<const Corvan::ParserUsePass&>(*parsedPass).name, *subShader, dependencies,
                               keepList, errors))
            {
                // Passes added before the failing use pass do not save the sub-shader: it is shown
                // complete or not at all.
                MIREL_DELETE(subShader, kMemShader);
                return nullptr;
            }
            break;
        default:
            break;
        }
    }
    subShader->tags = parsed.tags;
    subShader->lod = parsed.lod;
    return subShader;
}

Corvan::Pass* BuildPassFromParse(const Corvan::ParserPass& parsed, const Corvan::RuntimeShader& tree, Shader* shader)
{
    const Corvan::ParserState& state = parsed.state;
    // Tested before anything is allocated, so the early return has nothing to free.
    if (!GetGraphicsCaps().supportsDeferred && TagEquals(state.tags, kShaderTagLightMode, "Deferred"))
        return nullptr;
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    // Comes before the stage programs, because each of them is given the gpuProgramId that this
    // call stores in the pass's state.
    BuildPassStateFromParse(state, *pass, tree);
    pass->tags = state.tags;
    // A pass with lighting on and no light mode of its own becomes a "Vertex" pass. The parsed
    // tags are copied first so that a light mode written in the text wins.
    if (state.block.lighting.value != 0.0f && !pass->HasTag(kShaderTagLightMode))
        pass->tags[kShaderTagLightMode] = ShaderTagNameToID("Vertex");
    pass->name = state.name;
    for (int32_t slot = 0; slot < Corvan::PassState::kStageCount; ++slot)
    {
        // A stage the text does not use has a null slot and gets no program at all, rather than an
        // empty one.
        if (parsed.programs[slot] == nullptr)
            continue;
        Corvan::Program* program =
            BuildProgramFromParse(parsed.programs[slot]->subPrograms, slot, pass->state.gpuProgramId, *pass, shader);
        pass->state.AddStageProgram(slot, program);
        // BuildProgramFromParse hands over one reference; the pass state holds the program after
        // AddStageProgram, so the local one is dropped.
        program->Release();
    }
    // Waits until every stage has been added, so that the purge sees the pass's full set of
    // programs.
    pass->state.PurgeUnsupportedVariants(shader);
    return pass;
}

Corvan::Pass* BuildGrabPassFromParse(const Corvan::ParserGrabPass& parsed)
{
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // An unnamed grab pass keeps the grabTextureName that the Pass constructor gave it.
    if (!parsed.textureName.empty())
        pass->grabTextureName = GetPropertyID(parsed.textureName.c_str());
    return pass;
}

// Fills in the pass's state from the parsed block, then prepares the state objects. Values that
// name a property stay as property references in the state.
void BuildPassStateFromParse(const Corvan::ParserState& parsed, Corvan::Pass& pass, const Corvan::RuntimeShader& tree)
{
    using Corvan::PassState;
    PassState& state = pass.state;
    const Corvan::ParserRenderState& block = parsed.block;
    state.raster[PassState::kRasterCullMode] = RuntimeValue(block.cull);
    state.raster[PassState::kRasterSlopeDepthBias] = RuntimeValue(block.offsetFactor);
    state.raster[PassState::kRasterDepthBias] = RuntimeValue(block.offsetUnits);
    state.blend[PassState::kBlendSourceColor] = RuntimeValue(block.sourceBlend);
    state.blend[PassState::kBlendDestinationColor] = RuntimeValue(block.destinationBlend);
    state.blend[PassState::kBlendSourceAlpha] = RuntimeValue(block.sourceBlendAlpha);
    state.blend[PassState::kBlendDestinationAlpha] = RuntimeValue(block.destinationBlendAlpha);
    state.blend[PassState::kBlendColorOperation] = RuntimeValue(block.blendOperation);
    state.blend[PassState::kBlendAlphaOperation] = RuntimeValue(block.blendOperationAlpha);
    state.blend[PassState::kBlendWriteMask] = RuntimeValue(block.colorMask);
    state.blend[PassState::kBlendAlphaToMask] = RuntimeValue(block.alphaToMask);
    state.depth[PassState::kDepthComparison] = RuntimeValue(block.depthTest);
    state.depth[PassState::kDepthWrite] = RuntimeValue(block.depthWrite);
    state.stencilReference = RuntimeValue(block.stencilReference);
    state.stencil[PassState::kStencilReadMask] = RuntimeValue(block.stencilReadMask);
    state.stencil[PassState::kStencilWriteMask] = RuntimeValue(block.stencilWriteMask);
    // Maps the parser's stencil group order to the place where each group starts in the runtime
    // array. The order of the entries must match that of the parsed groups: both faces, front,
    // back.
    const int32_t runtimeGroups[Corvan::ParserRenderState::kStencilGroupCount] = {PassState::kStencilBothFaces,
                                                                                  PassState::kStencilFrontFaces,
                                                                                  PassState::kStencilBackFaces};
    for (int32_t face = 0; face < Corvan::ParserRenderState::kStencilGroupCount; ++face)
    {
        const Corvan::ParserStencilGroup& group = block.stencil[face];
        // Each group takes four neighbouring entries in the order comparison, pass, fail, depth
        // fail, so the offsets 0 to 3 are tied to the PassState layout.
        state.stencil[runtimeGroups[face] + 0] = RuntimeValue(group.comparison);
        state.stencil[runtimeGroups[face] + 1] = RuntimeValue(group.passOperation);
        state.stencil[runtimeGroups[face] + 2] = RuntimeValue(group.failOperation);
        state.stencil[runtimeGroups[face] + 3] = RuntimeValue(group.depthFailOperation);
    }

    // Shadow casters bias in their own way: a literal "Offset 1, 1" there stands for none.
    const Corvan::StateValue& factor = state.raster[PassState::kRasterSlopeDepthBias];
    const Corvan::StateValue& units = state.raster[PassState::kRasterDepthBias];
    // Both values must be the literal 1. "Offset 1, 0" is kept as written, and so is an offset
    // driven by a property.
    if (factor == Corvan::StateValue::Literal(1.0f) && units == Corvan::StateValue::Literal(1.0f) &&
        !parsed.tags.empty() && TagEquals(parsed.tags, kShaderTagLightMode, "SHADOWCASTER"))
    {
        state.raster[PassState::kRasterSlopeDepthBias] = Corvan::StateValue::Literal(0.0f);
        state.raster[PassState::kRasterDepthBias] = Corvan::StateValue::Literal(0.0f);
    }
    // A literal reference has propertyId -1 and needs no entry. A property outside the built-in
    // range joins the ids the pass depends on, next to those its programs read.
    if (state.stencilReference.propertyId != -1 && state.stencilReference.propertyId < kFirstBuiltinPropertyId)
        AddSortedUnique(pass.programPropertyIds, state.stencilReference.propertyId);

    state.gpuProgramId = block.gpuProgramId;
    const ShaderPropertySheet* defaults = tree.GetDefaultProperties();
    // Has to stay last: the key is computed from the state as it stands, so a field changed
    // afterwards would not be reflected in the prepared objects. Property-driven values are looked
    // up in the shader's defaults, as no other sheet is passed.
    state.PrepareStateObjects(state.ComputeStateKey(defaults, nullptr), defaults, nullptr);
}

Corvan::Program* BuildProgramFromParse(const std::vector<Corvan::ParserSubProgram*>& parsed, int32_t stage,
                                       int32_t gpuProgramId, Corvan::Pass& pass, Shader* shader)
{
    // The count is that of the parsed records; fewer variants may end up in the program, since
    // some are skipped below.
    auto* program = MIREL_NEW(Corvan::Program, kMemShader, int32_t(parsed.size()), stage);
    program->SetGpuProgramId(gpuProgramId);
    const int32_t nativeShadows = GetOrCreateShaderKeyword("SHADOWS_NATIVE");
    // The null renderer keeps these variants whatever the capabilities report; any other needs
    // native shadow maps.
    const bool nativeShadowsRun = CurrentRenderer() == kGfxRendererNull || GetGraphicsCaps().hasNativeShadowMaps;
    for (size_t i = 0; i < parsed.size(); ++i)
    {
        const Corvan::ParserSubProgram& record = *parsed[i];
        // The keywords tested are those of the parsed record, so an unwanted variant is dropped
        // before its binary data is looked up.
        if (record.keywords.IsEnabled(nativeShadows) && !nativeShadowsRun)
            continue;
        Corvan::SubProgram* subProgram = CreateSubProgramFromParse(record, pass, shader);
        if (subProgram == nullptr)
            continue;
        // The variant from the first parsed record gets its GPU program straight away. The later
        // ones get theirs during this build only on the renderer that creates programs at once.
        if (i == 0)
            subProgram->EnsureGpuProgram();
        program->AddSubProgram(subProgram);
    }
    return program;
}

// Builds one variant, either from the code held in the record or, when the record has an index,
// from the shader's binary data by decoding that entry and calling itself on the result.
Corvan::SubProgram* CreateSubProgramFromParse(const Corvan::ParserSubProgram& parsed, Corvan::Pass& pass,
                                              Shader* shader)
{
    if (parsed.gpuProgramIndex != -1)
    {
        // A static empty blob gives the reference something that outlives this statement when
        // there is no shader; the lookup is then made over zero bytes.
        static const std::vector<uint8_t> kNoBlob;
        const std::vector<uint8_t>& blob = shader != nullptr ? shader->GetSubProgramBlob() : kNoBlob;
        const uint8_t* record = nullptr;
        size_t length = 0;
        // A failed lookup or a failed read is logged but does not return. Control falls through
        // and the variant is built from the parsed record itself.
        if (!FindBinarySubProgram(blob.data(), blob.size(), parsed.gpuProgramIndex, record, length))
            LogShaderProgramError("Failed to find expected binary shader data in '", "'.", shader);
        else
        {
            // The type is read ahead of the full decode so that a variant for another platform is
            // turned away cheaply. Type 0 passes this test and goes on to the full read.
            const int32_t type = ReadGpuProgramType(record, record + length);
            if (type != 0 && !CheckProgramTypeCreatable(type, shader))
                return nullptr;
            if (Corvan::ParserSubProgram* read = ReadGpuProgramBlob(record, record + length))
            {
                // The decoded record replaces the parsed one completely, keywords and channels
                // included.
                Corvan::SubProgram* built = CreateSubProgramFromParse(*read, pass, shader);
                // The decoded record belongs to this call and is freed whether or not the variant
                // was built, so the variant must not keep pointers into it.
                Corvan::DestroyParserSubProgram(read);
                return built;
            }
            LogShaderProgramError("Failed to load GpuProgram from binary shader data in '", "'.", shader);
        }
    }
    if (!CheckProgramTypeCreatable(parsed.gpuProgramType, shader))
        return nullptr;
    const std::vector<uint8_t> code(parsed.code.begin(), parsed.code.end());
    auto* subProgram = MIREL_NEW(Corvan::SubProgram, kMemShader, parsed.gpuProgramType, code, &pass.programPropertyIds);
    subProgram->SetKeywords(parsed.keywords);

    const int32_t renderer = CurrentRenderer();
    if (renderer == kRendererCreatesProgramsAtOnce)
    {
        // On this renderer creation shows at once whether the device accepts the program; a
        // variant without a supported one is deleted and reported as null, which
        // BuildProgramFromParse skips.
        subProgram->EnsureGpuProgram();
        if (subProgram->GetGpuProgram() == nullptr || !subProgram->GetGpuProgram()->IsSupported())
        {
            MIREL_DELETE(subProgram, kMemShader);
            return nullptr;
        }
    }
    else if (renderer == kRendererWithoutParameters)
        return subProgram;

    // Parsed channels are used only when the sub-program has no inputs bound by now; bindings it
    // already has take precedence.
    if (subProgram->GetChannels().inputMask == 0)
        CopyChannels(parsed.channels, subProgram->GetChannels());
    AddParameters(parsed, *subProgram, pass);
    return subProgram;
}
