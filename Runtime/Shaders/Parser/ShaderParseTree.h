#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>
#include <utility>
#include <vector>

// The parse tree of one shader text: what the parser read, before anything is built for the
// device. The root `Corvan::ParserShader` owns everything below it; pointers in the tree are
// owning, and every record is allocated under kMemShader and freed through the destroy functions
// at the end of this header. One parse at a time builds a tree (the parser's context is global);
// a finished tree is plain data that the shader builder reads on the same thread.
//
//   ShaderErrors errors;
//   Corvan::ParserShader* tree = ParseShaderSource(text, length, renderer, errors);
//   for (Corvan::ParserSubShader* sub : tree->subShaders)
//       for (Corvan::ParserBasePass* pass : sub->passes)
//           if (pass->kind == Corvan::ParserBasePass::kPass)
//               static_cast<Corvan::ParserPass*>(pass)->state.block.cull;  // a StateValue
//   Corvan::DestroyParserShader(tree);
namespace Corvan
{
// A colour of the fixed-function commands: four values, each a constant or a property reference,
// or the whole colour taken from a colour property (name and propertyId set, components unused).
struct ParserColor
{
    core::string name;
    StateValue r;
    StateValue g;
    StateValue b;
    StateValue a;
    int32_t propertyId = -1;
};

// Vertex input bindings as written: for each of the 28 target channels (0 vertex, 1 colour,
// 2 normal, 3 texcoord, 4-11 texcoord0-7, 12-27 attribute 0-15) the source channel bound to it,
// or -1. Sources: 0 vertex, 1 normal, 2 colour, 3 texcoord, 4-6 texcoord1-3, 7 tangent.
struct ParserChannels
{
    static constexpr int32_t kTargetCount = 28;

    ParserChannels();

    int32_t source[kTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;
};

// One stencil group: comparison, then the pass, fail and depth-fail operations.
struct ParserStencilGroup
{
    StateValue comparison;
    StateValue passOperation;
    StateValue failOperation;
    StateValue depthFailOperation;
};

// Every render-state value a block may set. Each is a constant or a property reference; the
// defaults are the values in force outside every block (InitDefaultParserState).
struct ParserRenderState
{
    enum StencilFaces : int32_t
    {
        kStencilBothFaces = 0,
        kStencilFrontFace = 1,
        kStencilBackFace = 2,
        kStencilGroupCount = 3,
    };

    StateValue cull;
    StateValue depthTest;
    StateValue depthWrite;
    StateValue colorMask;
    StateValue alphaToMask;
    StateValue sourceBlend;
    StateValue destinationBlend;
    StateValue sourceBlendAlpha;
    StateValue destinationBlendAlpha;
    StateValue blendOperation;
    StateValue blendOperationAlpha;
    StateValue offsetFactor;
    StateValue offsetUnits;
    StateValue stencilReference;
    StateValue stencilReadMask;
    StateValue stencilWriteMask;
    ParserStencilGroup stencil[kStencilGroupCount];
    StateValue fogMode;
    ParserColor fogColor;
    StateValue fogStart;
    StateValue fogEnd;
    StateValue fogDensity;
    StateValue alphaTestFunction;
    StateValue alphaTestReference;
    ParserColor color;
    ParserColor materialAmbient;
    ParserColor materialDiffuse;
    ParserColor materialSpecular;
    ParserColor materialEmission;
    StateValue materialShininess;
    StateValue lighting;
    StateValue separateSpecular;
    StateValue colorMaterial;
    ParserChannels channels;
    int32_t gpuProgramId = -1;
};

// One entry of the parser's state stack: what the enclosing blocks set. Each `{` of a category,
// sub-shader or pass pushes a copy; a pass keeps the copy in force at its closing brace.
struct ParserState
{
    core::string name;
    ParserRenderState block;
    ShaderTagMap tags;
    int32_t lod = 0;
};

// The state outside every block: depth test LEqual with writes, back faces culled, blending One
// Zero, all colour channels written, stencil always passing with full masks, fog from the global
// fog properties, no GPU program id, no channel bound.
void InitDefaultParserState(ParserState& state);

// One declared property.
struct ParserProperty
{
    enum Kind : int32_t
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    enum Flags : uint32_t
    {
        kHideInInspector = 1u << 0,
        kPerRendererData = 1u << 1,
        kNoScaleOffset = 1u << 2,
        kNormal = 1u << 3,
        kHDR = 1u << 4,
        kGamma = 1u << 5,
    };

    core::string name;
    core::string description;
    // The attribute texts that are no flag, as written.
    std::vector<core::string> attributes;
    int32_t kind = kFloat;
    uint32_t flags = 0;
    // Color and Vector: x y z w; Float: x; Range: x default, y minimum, z maximum.
    float defaultValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    core::string defaultTexture;
    // 2 2D, 3 3D, 4 cube, 5 any; 5 for every kind but Texture.
    int32_t textureDimension = 5;
};

// One SetTexture stage of the fixed-function commands. A combiner word holds, from the low byte:
// source B, operation, source A, scale.
struct ParserTextureStage
{
    // Replace by Texture; replace by Texture Alpha.
    static constexpr uint32_t kDefaultColorCombiner = 0x01010000u;
    static constexpr uint32_t kDefaultAlphaCombiner = 0x01050004u;

    int32_t textureName = -1;
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    StateValue constantColor[4];
    int32_t constantColorPropertyId = -1;
    bool hasConstantColor = false;
    bool hasMatrix = false;
};

// A program parameter: a vector (columns) or a matrix (rows) of type 0 float, 1 int, 2 bool,
// 3 half, 4 short, at index.
struct ParserVectorParam
{
    core::string name;
    int32_t type = 0;
    int32_t index = 0;
    int32_t columns = 4;
};
struct ParserMatrixParam
{
    core::string name;
    int32_t type = 0;
    int32_t index = 0;
    int32_t rows = 4;
};
struct ParserTextureParam
{
    core::string name;
    int32_t index = 0;
    int32_t samplerIndex = 0;
    int32_t dimension = 2;
};
// A buffer or constant-buffer binding.
struct ParserBufferBinding
{
    core::string name;
    int32_t index = 0;
};
struct ParserConstantBuffer
{
    core::string name;
    int32_t size = 0;
    std::vector<ParserVectorParam> vectorParams;
    std::vector<ParserMatrixParam> matrixParams;
};

// One compiled variant of a stage program, written in text or read from the shader's binary blob.
// A vector or matrix parameter belongs to the last constant buffer declared before it, or to the
// global lists when there is none yet.
struct ParserSubProgram
{
    // 0 while written as text; the binary record sets it.
    int32_t gpuProgramType = 0;
    std::vector<char> code;
    // The record in the binary blob, -1 for none.
    int32_t gpuProgramIndex = -1;
    ParserChannels channels;
    ShaderKeywordSet keywords;
    std::vector<ParserVectorParam> vectorParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserBufferBinding> bufferBindings;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserBufferBinding> constantBufferBindings;
};

// The variants of one stage program, in the order written. Owns them.
struct ParserProgram
{
    ParserProgram() = default;
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;
    ~ParserProgram();

    std::vector<ParserSubProgram*> subPrograms;
};

// A pass of a sub-shader: a normal pass, a use pass or a grab pass, told apart by kind.
class ParserBasePass
{
public:
    enum Kind : int32_t
    {
        kPass = 0,
        kUsePass = 1,
        kGrabPass = 2,
    };

    explicit ParserBasePass(int32_t passKind) : kind(passKind) {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;
    virtual ~ParserBasePass() = default;

    const int32_t kind;
};

class ParserPass final : public ParserBasePass
{
public:
    // Slot 0 is unused; 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    static constexpr int32_t kProgramSlotCount = 6;

    ParserPass() : ParserBasePass(kPass) {}
    ~ParserPass() override;

    // The state in force at the pass's closing brace.
    ParserState state;
    std::vector<ParserTextureStage> textureStages;
    ParserProgram* programs[kProgramSlotCount] = {};
};

class ParserUsePass final : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kUsePass) {}

    // "shader name/PASS NAME", as written.
    core::string name;
};

class ParserGrabPass final : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}

    // Upper-cased.
    core::string name;
    // As written; empty for the default grab texture.
    core::string textureName;
    ShaderTagMap tags;
};

struct ParserSubShader
{
    ParserSubShader() = default;
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
    ~ParserSubShader();

    // Owned.
    std::vector<ParserBasePass*> passes;
    ShaderTagMap tags;
    int32_t lod = 0;
};

// The root of the tree.
struct ParserShader
{
    ParserShader() = default;
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;
    ~ParserShader();

    core::string name;
    core::string fallbackName;
    bool fallbackOff = false;
    core::string customEditorName;
    // {name, shader name}.
    std::vector<std::pair<core::string, core::string>> dependencies;
    std::vector<ParserProperty> properties;
    // Owned.
    std::vector<ParserSubShader*> subShaders;
};

// Each frees the record with everything it owns; null does nothing.
void DestroyParserShader(ParserShader* shader);
void DestroyParserSubShader(ParserSubShader* subShader);
void DestroyParserPass(ParserBasePass* pass);
void DestroyParserProgram(ParserProgram* program);
void DestroyParserSubProgram(ParserSubProgram* subProgram);

} // namespace Corvan
