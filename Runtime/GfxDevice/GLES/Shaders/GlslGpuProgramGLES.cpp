/*
 * Builds a GL program from one combined source text and exposes it as a GpuProgram. The
 * constructor runs Build, which splits the text, compiles the stages, fixes attribute locations
 * and links; it then makes the program current, reflects it and sizes the uniform cache, each step
 * relying on the one before. Shader names live in m_Shaders by slot, and m_Program is set only
 * when Build succeeds. The destructor releases both through the current call layer.
 */
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslPatchesGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

#include <cstring>

namespace
{
// Shader slots.
constexpr int kSlotVertex = 1;
constexpr int kSlotFragment = 2;
constexpr int kSlotGeometry = 3;
constexpr int kSlotHull = 4;
constexpr int kSlotDomain = 5;

std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    // Blank text has to leave here, because substr with a start of npos throws.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* source, size_t length, GpuProgramOutput& output,
                                       const char* shaderName)
{
    implType = kImplType;
    if (source == nullptr || length == 0)
        return;
    // Set before any step that can fail, so each early return below leaves the program marked;
    // only the last line of the constructor clears it.
    notSupported = true;
    GLCallLayerGLES* layer = GetCurrentGLCallLayer();
    const char* name = shaderName != nullptr && shaderName[0] != '\0' ? shaderName : "<unknown>";
    if (layer == nullptr || !Build(*layer, std::string(source, length), output))
    {
        LogPrintf("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    // Reflection assigns sampler units with glUniform1i, which acts on the program in use.
    layer->UseProgram(m_Program, m_HasHull || m_HasDomain);
    GpuProgramParameters& parameters = output.CreateParameters();
    ReflectGlslProgram(*layer, m_Program, parameters);
    m_UniformCache.Allocate(parameters);
    // A program over the limit stays linked and owned by this object, and the destructor deletes
    // it as usual.
    if (int32_t(parameters.GetTextureParams().size()) > GetGraphicsCaps().maxTextureUnits)
    {
        LogPrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
        return;
    }
    notSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GLCallLayerGLES* layer = GetCurrentGLCallLayer();
    if (layer == nullptr)
        return;
    for (uint32_t& shader : m_Shaders)
        layer->DeleteShader(shader);
    if (m_Program != 0)
        layer->DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::Build(GLCallLayerGLES& layer, const std::string& source, GpuProgramOutput& output)
{
    const GLESCapabilities& gles = GetGLESCaps();

    // Each extraction works on what the previous one left over, and the swaps keep its input and
    // output separate strings. What remains after HULL is the text shared by all stages.
    std::string rest;
    std::string vertex = ExtractShaderBlock("VERTEX", source, &rest);
    std::string remainder;
    std::string fragment = ExtractShaderBlock("FRAGMENT", rest, &remainder);
    rest.swap(remainder);
    std::string geometry = ExtractShaderBlock("GEOMETRY", rest, &remainder);
    rest.swap(remainder);
    std::string domain = ExtractShaderBlock("DOMAIN", rest, &remainder);
    rest.swap(remainder);
    std::string hull = ExtractShaderBlock("HULL", rest, &remainder);
    const std::string& common = remainder;
    vertex = common + vertex;
    fragment = common + fragment;
    // An absent stage must stay empty: with the common text put in front it would look like a real
    // stage and be compiled. Blocks of at most two characters count as absent.
    for (std::string* stage : {&hull, &domain, &geometry})
        if (stage->size() > 2)
            *stage = common + *stage;
    // Reduces blank stages to empty strings for the tests below, and moves `#version` to the very
    // start, where GLSL ES 3.00 requires it.
    vertex = Trim(vertex);
    fragment = Trim(fragment);
    geometry = Trim(geometry);
    hull = Trim(hull);
    domain = Trim(domain);

    if (!vertex.empty())
    {
        // A plain text search, so a mention in a comment counts too. On a match the vertex slot
        // stays 0 and the build carries on with the other stages.
        if (gles.hasVertexTextureFetch == 0 &&
            (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
            MIREL_LOG_ERROR("GLES20: vprog textures are used, but not supported.\n");
        else
            m_Shaders[kSlotVertex] = layer.CreateShader(kGLStageVertex, InsertAdrenoDefine(vertex, gles.isAdreno).c_str());
    }
    if (!fragment.empty())
        m_Shaders[kSlotFragment] = layer.CreateShader(
            kGLStageFragment, PatchFragmentPrecision(fragment, gles.apiLevel, gles.hasFragmentHighp, gles.isAdreno).c_str());
    if (!geometry.empty() && gles.hasGeometryShaders)
        m_Shaders[kSlotGeometry] = layer.CreateShader(kGLStageGeometry, geometry.c_str());
    if (gles.hasTessellationShaders)
    {
        if (!hull.empty())
            m_Shaders[kSlotHull] = layer.CreateShader(kGLStageTessControl, hull.c_str());
        if (!domain.empty())
            m_Shaders[kSlotDomain] = layer.CreateShader(kGLStageTessEvaluation, domain.c_str());
    }

    bool compiled = true;
    // The loop runs on after a failure, so that each failed slot ends at zero while the stages
    // that passed keep their names for the destructor.
    for (uint32_t& shader : m_Shaders)
        if (shader != 0)
        {
            // The check clears the name of a failed stage; keep it for the destructor.
            GLuint checked = shader;
            if (!layer.CheckShaderCompiled(checked))
            {
                compiled = false;
                shader = 0;
            }
        }
    if (!compiled)
        return false;

    // Arguments follow pipeline order, which differs from the slot numbering.
    GLuint program = layer.CreateProgram(m_Shaders[kSlotVertex], m_Shaders[kSlotHull], m_Shaders[kSlotDomain],
                                         m_Shaders[kSlotGeometry], m_Shaders[kSlotFragment]);
    const GlslAttributePlan plan = PlanGlslAttributeBindings(vertex, gles.maxVertexAttributes);
    if (plan.tooManyAttributes)
        MIREL_LOG_ERROR("Shader uses too many vertex attributes for this platform");
    // Attribute bindings take effect at the next link, so they must precede LinkProgram. GL
    // accepts names the program does not have, so a name matched only in a comment does no harm.
    for (const auto& binding : plan.bindings)
        layer.gl.BindAttribLocation(program, GLuint(binding.second), binding.first.c_str());
    ShaderChannelBindings& channels = output.CreateChannels();
    for (int component = 0; component < kGlslVertexComponentCount; ++component)
        if (plan.channels[component] >= 0)
            channels.Bind(plan.channels[component], component);
    m_Channels = channels;
    layer.LinkProgram(program);
    if (!layer.CheckProgramLinked(program))
        return false;

    m_Linked[0] = m_Linked[1] = true;
    // These flags follow the source text, not what was compiled: a geometry block on a device
    // without geometry shaders sets m_HasGeometry while its slot stays 0. That is why the queries
    // below test the slot as well.
    m_HasHull = !hull.empty();
    m_HasDomain = !domain.empty();
    m_HasGeometry = !geometry.empty();
    if (m_HasHull && m_Shaders[kSlotHull] != 0)
    {
        GLint vertices = 0;
        layer.gl.GetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (m_HasGeometry && m_Shaders[kSlotGeometry] != 0)
    {
        GLint input = 0;
        layer.gl.GetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        // Triangles map to 0, which is also the member's initial value, so HasGeometry has to tell
        // the two cases apart. Adjacency inputs end in the default branch.
        switch (input)
        {
        case GL_POINTS: m_GeometryInput = 5; break;
        case GL_LINES: m_GeometryInput = 3; break;
        case GL_LINE_STRIP: m_GeometryInput = 4; break;
        case GL_TRIANGLES: m_GeometryInput = 0; break;
        case GL_TRIANGLE_STRIP: m_GeometryInput = 1; break;
        default:
            MIREL_LOG_ERROR("GLSL shader program has a geometry shader with unsupported primitive input type");
            // m_Program is not set yet, so the destructor would not delete this program.
            layer.DeleteProgram(program);
            return false;
        }
    }
    m_Program = program;
    return true;
}

GpuProgram* CreateGlslGpuProgramGLES(int32_t /*programType*/, const char* source, GpuProgramOutput& output)
{
    // The null test protects strlen; a null source gives length 0 and therefore an empty program.
    return MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, source, source != nullptr ? std::strlen(source) : 0, output,
                     nullptr);
}
