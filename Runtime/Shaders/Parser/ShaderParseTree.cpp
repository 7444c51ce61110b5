/*
 * Sets up the parser's default render state and frees the parse tree. Ownership runs strictly
 * downwards, from shader to sub-shaders, passes, programs and sub-programs, and each destructor
 * destroys its children through the Destroy functions below. Destroying the shader therefore
 * releases the whole tree, and a node must not have two owners. The Destroy functions all use the
 * same memory label, kMemShader, so nodes have to be allocated under it.
 */
#include "Runtime/Shaders/Parser/ShaderParseTree.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace Corvan
{
namespace
{
// Makes the colour a plain constant: the name is cleared and the property id set to -1, so nothing
// remains of a property the colour may have referred to before.
void SetConstantColor(ParserColor& color, float r, float g, float b, float a)
{
    color.name = core::string();
    color.r = StateValue::Literal(r);
    color.g = StateValue::Literal(g);
    color.b = StateValue::Literal(b);
    color.a = StateValue::Literal(a);
    color.propertyId = -1;
}
} // namespace

// Starts every target at -1, meaning no source, because 0 is itself a valid source.
ParserChannels::ParserChannels()
{
    for (int32_t& s : source)
        s = -1;
}

// Overwrites everything in the state, so it can also be used on one that has been filled before.
void InitDefaultParserState(ParserState& state)
{
    state.name = core::string();
    state.tags.clear();
    state.lod = 0;

    ParserRenderState& b = state.block;
    // The whole block is reset first; fields not assigned below keep the values of a fresh
    // ParserRenderState.
    b = ParserRenderState();
    b.depthTest = StateValue::Literal(4.0f);
    b.depthWrite = StateValue::Literal(1.0f);
    b.cull = StateValue::Literal(2.0f);
    b.sourceBlend = StateValue::Literal(1.0f);
    b.destinationBlend = StateValue::Literal(0.0f);
    b.sourceBlendAlpha = StateValue::Literal(1.0f);
    b.destinationBlendAlpha = StateValue::Literal(0.0f);
    b.colorMask = StateValue::Literal(15.0f);
    // Alpha 1.1, not 1: the fixed-function colour of a block that never set one stays telling.
    SetConstantColor(b.color, 0.0f, 0.0f, 0.0f, 1.1f);
    SetConstantColor(b.materialAmbient, 0.0f, 0.0f, 0.0f, 1.0f);
    SetConstantColor(b.materialDiffuse, 0.0f, 0.0f, 0.0f, 1.0f);
    SetConstantColor(b.materialSpecular, 0.0f, 0.0f, 0.0f, 1.0f);
    SetConstantColor(b.materialEmission, 0.0f, 0.0f, 0.0f, 1.0f);
    b.stencilReadMask = StateValue::Literal(255.0f);
    b.stencilWriteMask = StateValue::Literal(255.0f);
    // All stencil groups start out alike, so a face that the text never mentions behaves the same
    // as the others.
    for (ParserStencilGroup& group : b.stencil)
    {
        group.comparison = StateValue::Literal(8.0f);
        group.passOperation = StateValue::Literal(0.0f);
        group.failOperation = StateValue::Literal(0.0f);
        group.depthFailOperation = StateValue::Literal(0.0f);
    }
    b.fogMode = StateValue::Literal(-1.0f);
    // Fog follows the global fog settings unless a block says otherwise.
    b.fogColor.name = "mirel_FogColor";
    // The colour holds its property both by name and by id, and the two must refer to the same
    // property. The other fog values below hold only an id.
    b.fogColor.propertyId = GetPropertyID("mirel_FogColor");
    b.fogStart = StateValue::Property(GetPropertyID("mirel_FogStart"));
    b.fogEnd = StateValue::Property(GetPropertyID("mirel_FogEnd"));
    b.fogDensity = StateValue::Property(GetPropertyID("mirel_FogDensity"));
    b.gpuProgramId = -1;
}

ParserProgram::~ParserProgram()
{
    for (ParserSubProgram* subProgram : subPrograms)
        DestroyParserSubProgram(subProgram);
}

ParserPass::~ParserPass()
{
    // Taken by reference so that each slot itself is cleared, leaving no pointer to a destroyed
    // program.
    for (ParserProgram*& program : programs)
    {
        DestroyParserProgram(program);
        program = nullptr;
    }
}

ParserSubShader::~ParserSubShader()
{
    for (ParserBasePass* pass : passes)
        DestroyParserPass(pass);
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : subShaders)
        DestroyParserSubShader(subShader);
}

// Releases the entire parse tree. The run-time tree built from it is separate and is not touched.
void DestroyParserShader(ParserShader* shader)
{
    MIREL_DELETE(shader, kMemShader);
}

void DestroyParserSubShader(ParserSubShader* subShader)
{
    MIREL_DELETE(subShader, kMemShader);
}

void DestroyParserPass(ParserBasePass* pass)
{
    // Every kind derives from the base alone, so the base pointer is the allocation.
    MIREL_DELETE(pass, kMemShader);
}

void DestroyParserProgram(ParserProgram* program)
{
    MIREL_DELETE(program, kMemShader);
}

// Also used by the shader builder for the single records it decodes from binary data, which belong
// to no program.
void DestroyParserSubProgram(ParserSubProgram* subProgram)
{
    MIREL_DELETE(subProgram, kMemShader);
}

} // namespace Corvan
