/*
 * Skins mesh vertices on the GPU by drawing them as points through a generated vertex shader and
 * capturing its outputs into the destination vertex buffer with transform feedback. A pose buffer
 * packs each bone as three vec4 rows and hands them to a method that carries them as plain
 * uniforms, a uniform buffer or a float texture, chosen by bone capacity. SkinOnGPU finds or
 * builds the program matching the pose and queues a job; RunSkinJobs draws the queue when the last
 * skin of the frame arrives. A pose therefore needs an Update before it can be queued, and jobs
 * hold plain pointers, so poses, buffers and programs must stay alive until the queue has run or
 * been cleared.
 */
#include "Runtime/GfxDevice/GLES/Buffers/TransformFeedbackSkinningGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/DrawBufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/VertexInputGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
GLCallLayerGLES& Layer()
{
    // Dereferenced without a check, so callers need a current call layer. Code that can run after
    // the layer is gone asks GetCurrentGLCallLayer itself and tests for null.
    return *GetCurrentGLCallLayer();
}

void LogError(const char* message, int line)
{
    LogMessage(message, 0, "", line, kLogError, 0, 0, 0);
}

// Levels 1 to 4 take the GLSL "300 es" path; any other level gets the desktop "150" one.
bool IsESLevel(int32_t level)
{
    return level >= 1 && level <= 4;
}

// Vertex channel formats of the declaration the jobs draw with (VertexDeclarationGLES).
constexpr uint8_t kChannelFormatFloat = 0;
constexpr uint8_t kChannelFormatInteger = 4;

struct ProgramEntry
{
    GLuint program = 0;
    // Kept beside the program because ReleaseTransformFeedbackPrograms deletes both.
    GLuint vertexShader = 0;
    // The bones uniform's location (uniforms, textures) or the block index (uniform buffer).
    GLint bones = -1;
};

// One queued skinning draw. It owns nothing: the pose's method and the buffers' GL names are
// looked up when the job runs, not when it is queued.
struct SkinJob
{
    // Points into s_Programs. Map nodes do not move on insertion, so it stays valid while more
    // programs are built, until the map is cleared.
    const ProgramEntry* program = nullptr;
    VertexStreamSource source;
    GfxBuffer* boneBuffer = nullptr;
    TransformFeedbackSkinPoseBuffer* pose = nullptr;
    GfxBuffer* destination = nullptr;
    int32_t vertexCount = 0;
    int32_t influences = 0;
    uint32_t channels = 0;
};

// Process-wide: programs live with the GL state of the device that built them.
std::map<uint64_t, ProgramEntry> s_Programs;
// Equal keys stay in arrival order (multimap insertion goes after the equal range).
std::multimap<GLuint, SkinJob> s_Jobs;
GLuint s_FragmentShader = 0;

DataBufferGLES* VertexDataOf(GfxBuffer* buffer)
{
    // The cast relies on the buffer having been created as a VertexBufferGLES. The result is also
    // null while that buffer has borrowed no data buffer.
    return buffer != nullptr ? static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer() : nullptr;
}

// Bytes per vertex in the bone stream: one int index takes 4, two float weights plus two int
// indices take 16, and four of each take 32.
int32_t SkinStreamStride(int32_t influences)
{
    switch (influences)
    {
    case 1:
        return 4;
    case 2:
        return 16;
    case 4:
        return 32;
    default:
        return 1;
    }
}

// Drops the fourth row of each matrix and stores the other three, 12 floats per bone. The source
// is column-major, so row 1 is gathered from elements 1, 5, 9 and 13; the translation ends up in
// the fourth float of each row.
void WriteBoneRows(const Matrix4x4f* bones, int32_t boneCount, float* out)
{
    for (int32_t bone = 0; bone < boneCount; ++bone)
    {
        const float* m = bones[bone].GetPtr();
        for (int32_t row = 0; row < 3; ++row)
        {
            out[0] = m[row];
            out[1] = m[row + 4];
            out[2] = m[row + 8];
            out[3] = m[row + 12];
            out += 4;
        }
    }
}

bool CompileFailed(GLCallLayerGLES& layer, GLuint& shader, const char* message, int line)
{
    if (layer.CheckShaderCompiled(shader))
        return false;
    LogError(message, line);
    return true;
}

// Null when any step fails; the next request with the same key tries again.
const ProgramEntry* BuildProgram(GLCallLayerGLES& layer, DeviceStateGLES& state, int32_t level, uint64_t key,
                                 int32_t capacity, int32_t kind, int32_t influences, uint32_t channels)
{
    // One fragment shader serves all the programs and is compiled on first need. A failed compile
    // resets the name to 0, so a later call compiles it again.
    if (s_FragmentShader == 0 || s_FragmentShader == kGLUnsetName)
    {
        const std::string text = BuildTransformFeedbackFragmentShader(level);
        s_FragmentShader = layer.CreateShader(kGLStageFragment, text.c_str());
        if (CompileFailed(layer, s_FragmentShader, "ERROR: Unable to compile Transform Feedback fragment shader!\n",
                          __LINE__))
        {
            s_FragmentShader = 0;
            return nullptr;
        }
    }
    const std::string text = BuildTransformFeedbackVertexShader(level, capacity, kind, influences, channels);
    GLuint vertex = layer.CreateShader(kGLStageVertex, text.c_str());
    if (CompileFailed(layer, vertex, "ERROR: Unable to compile Transform Feedback vertex shader!\n", __LINE__))
        return nullptr;

    GLuint program = layer.CreateProgram(vertex, 0, 0, 0, s_FragmentShader);
    // The order here is the interleaved layout of the destination vertex: position 12 bytes,
    // normal 12, tangent 16. With all three captured a vertex takes 40 bytes and its tangent
    // starts at 24.
    const char* outputs[3];
    GLsizei outputCount = 0;
    if ((channels & kTFCapturePositions) != 0)
        outputs[outputCount++] = "out_pos";
    if ((channels & kTFHasNormals) != 0)
        outputs[outputCount++] = "out_normal";
    if ((channels & kTFHasTangents) != 0)
        outputs[outputCount++] = "out_tangent";
    // GL applies the varyings at the next link, so this has to come before LinkProgram.
    layer.gl.TransformFeedbackVaryings(program, outputCount, outputs, GL_INTERLEAVED_ATTRIBS);
    layer.LinkProgram(program);
    if (!layer.CheckProgramLinked(program))
    {
        LogError("ERROR: Unable to link Transform Feedback shader!\n", __LINE__);
        layer.DeleteShader(vertex);
        return nullptr;
    }

    ProgramEntry entry;
    entry.program = program;
    entry.vertexShader = vertex;
    if (kind == TFMethod::kUniformBuffer)
    {
        entry.bones = GLint(layer.gl.GetUniformBlockIndex(program, "MtxBlock"));
        // Ties the block to binding point 0, the point UniformBufferTFMethod::Bind attaches its
        // buffer to.
        layer.gl.UniformBlockBinding(program, GLuint(entry.bones), 0);
    }
    else
    {
        entry.bones = layer.gl.GetUniformLocation(program, "bones");
        if (kind == TFMethod::kTextures)
        {
            // Uniform1i writes to the current program, so the program is made current first. The
            // sampler stays on unit 0, where TextureTFMethod::Bind puts the bone texture.
            SetDeviceProgram(state, program, false, 0);
            layer.gl.Uniform1i(entry.bones, 0);
        }
    }
    // Returns the address of the stored map element, not of the local, because jobs keep the
    // pointer.
    return &(s_Programs[key] = entry);
}
} // namespace

// --- Methods ---

float* UniformTFMethod::GetWriteArea(int32_t floatCount)
{
    // Sized exactly, since Bind derives its vec4 count from the vector: a capacity of 8 gives 96
    // floats, or 24 vec4s, matching bones[max_bone_count*3] in the shader.
    m_Floats.resize(size_t(floatCount));
    return m_Floats.data();
}

void UniformTFMethod::Bind(GLint location)
{
    // Writes into whichever program is current, so the job's program must be set before this call.
    Layer().gl.Uniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
}

bool UniformTFMethod::Fits(int32_t boneCapacity) const
{
    // Three vec4s per bone. With 1024 components the limit is (256 - 10) / 3 = 82 and the
    // comparison is strict, so a capacity of 80 fits and 88 does not.
    return boneCapacity < (GetGLESCaps().maxVertexUniformComponents / 4 - 10) / 3;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        m_Buffer->Release();
    }
}

// Takes a new pooled buffer for each pose instead of rewriting the old one, which a draw may still
// be reading; the pool holds the old one back until its frame has completed. The area stays mapped
// until Commit.
float* UniformBufferTFMethod::GetWriteArea(int32_t floatCount)
{
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        m_Buffer->Release();
    }
    const int32_t bytes = floatCount * int32_t(sizeof(float));
    m_Buffer = GetBufferPoolGLES().AcquireBuffer(bytes, kDataBufferUniforms, false);
    // A pooled buffer may come without storage, and mapping needs storage to exist.
    if (!m_Buffer->IsAllocated() || m_Buffer->GetSize() < bytes)
        m_Buffer->Allocate(bytes, nullptr);
    void* mapped = m_Buffer->Map(0, m_Buffer->GetSize(), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    m_Mapped = mapped != nullptr;
    if (!m_Mapped)
    {
        // Nothing to write into: the bones go nowhere this time.
        m_Unmapped.resize(size_t(floatCount));
        return m_Unmapped.data();
    }
    return static_cast<float*>(mapped);
}

void UniformBufferTFMethod::Commit()
{
    // Skips the unmap when mapping failed and the bones went to the CPU fallback.
    if (m_Buffer == nullptr || !m_Mapped)
        return;
    m_Buffer->Unmap();
    m_Buffer->MarkWritten();
    m_Mapped = false;
}

void UniformBufferTFMethod::Bind(GLint /*blockIndex*/)
{
    if (m_Buffer != nullptr)
        Layer().BindUniformBufferBase(0, m_Buffer->GetBuffer());
}

void UniformBufferTFMethod::AfterDraw()
{
    // Marks the buffer as read in this frame. Without it the pool could hand the buffer out again
    // after release while the GPU still reads the bones.
    if (m_Buffer != nullptr)
        m_Buffer->RecordUse();
}

bool UniformBufferTFMethod::Fits(int32_t boneCapacity) const
{
    const GLESCapabilities& gles = GetGLESCaps();
    // A bone takes 48 bytes, three vec4s. A 16384-byte block holds 341 bones, so a capacity of 336
    // fits and 344 does not.
    return gles.useUniformBuffers && gles.maxUniformBlockSize / 48 >= boneCapacity;
}

TextureTFMethod::TextureTFMethod() : TFMethod(kTextures)
{
    for (GLuint& texture : m_Textures)
        texture = Layer().GenTexture();
}

TextureTFMethod::~TextureTFMethod()
{
    // The layer may already be gone when the pose is destroyed; then there is no GL call to make.
    if (GLCallLayerGLES* layer = GetCurrentGLCallLayer())
        for (GLuint& texture : m_Textures)
            layer->DeleteGLTexture(texture);
}

float* TextureTFMethod::GetWriteArea(int32_t floatCount)
{
    // The vector grows but does not shrink, so m_Rows, not its size, says how much Commit uploads.
    if (m_Floats.size() < size_t(floatCount))
        m_Floats.resize(size_t(floatCount));
    m_Rows = floatCount / 12;
    return m_Floats.data();
}

// Uploads one row per bone, three RGBA float texels or 48 bytes wide, into the texture the
// rotation points at. Bind reads that same slot, and the rotation moves on in AfterDraw.
void TextureTFMethod::Commit()
{
    GLCallLayerGLES& layer = Layer();
    const uint32_t row = layer.Translation().TextureFormatRow(kTexFormatRGBAFloat, false);
    GLuint& texture = m_Textures[m_Rotation];
    if (m_Heights[m_Rotation] < m_Rows)
    {
        layer.DeleteGLTexture(texture);
        texture = layer.CreateTexture(kGLTexDim2D, row, 1, 3, m_Rows, 1);
        m_Heights[m_Rotation] = m_Rows;
    }
    layer.UploadTextureSubImage(texture, kGLTexDim2D, row, 0, 0, 0, 0, 3, m_Rows, 1,
                                m_Rows * 12 * int32_t(sizeof(float)), m_Floats.data());
}

void TextureTFMethod::Bind(GLint /*location*/)
{
    GLCallLayerGLES& layer = Layer();
    layer.ActiveTexture(0);
    layer.BindTexture(m_Textures[m_Rotation], kGLTexDim2D);
}

void TextureTFMethod::AfterDraw()
{
    GLCallLayerGLES& layer = Layer();
    layer.ActiveTexture(0);
    layer.BindTexture(0, kGLTexDim2D);
    // Moves to the next texture in the ring, so the next Commit does not write into the one this
    // draw has just been given.
    m_Rotation = (m_Rotation + 1) % kTextureCount;
}

bool TextureTFMethod::Fits(int32_t boneCapacity) const
{
    // The texture has one row per bone, so its height is what limits the capacity.
    return boneCapacity <= GetGraphicsCaps().maxTextureSize;
}

// --- Pose buffer ---

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    MIREL_DELETE(m_Method, kMemGfxDevice);
}

// Rounds the bone count up to a multiple of 8, picks a carrier if none is held, then writes the
// rows and commits them. Capacity is part of the program key and is compiled into the shader, so
// rounding lets close bone counts share a program: 13 and 16 bones both use capacity 16.
void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* bones, int32_t boneCount)
{
    boneCount = std::max(boneCount, 0);
    const int32_t capacity = (boneCount + 7) / 8 * 8;
    // A method is kept for as long as the new capacity fits it, even if an earlier choice in the
    // list below would now fit too.
    if (capacity != m_BoneCapacity && m_Method != nullptr && !m_Method->Fits(capacity))
    {
        MIREL_DELETE(m_Method, kMemGfxDevice);
        m_Method = nullptr;
    }
    m_BoneCapacity = capacity;
    if (m_Method == nullptr)
    {
        // Local instances made just to ask Fits; both are destroyed at the end of the block
        // without having acquired a buffer. Textures are the fallback and are not probed, as
        // constructing that method generates GL textures.
        UniformTFMethod uniforms;
        UniformBufferTFMethod uniformBuffer;
        if (uniforms.Fits(capacity))
            m_Method = MIREL_NEW(UniformTFMethod, kMemGfxDevice);
        else if (uniformBuffer.Fits(capacity))
            m_Method = MIREL_NEW(UniformBufferTFMethod, kMemGfxDevice);
        else
            m_Method = MIREL_NEW(TextureTFMethod, kMemGfxDevice);
    }
    // The area covers the whole capacity but just boneCount bones are written. With 13 bones, 192
    // floats are requested and 156 filled, so vertex bone indices must stay below the real bone
    // count.
    float* area = m_Method->GetWriteArea(capacity * 12);
    WriteBoneRows(bones, boneCount, area);
    m_Method->Commit();
}

// --- Programs ---

uint64_t GetTransformFeedbackProgramKey(int32_t boneCapacity, int32_t methodKind, int32_t influences, uint32_t channels)
{
    // 64 bits: a capacity of 128 bones or more would run out of a 32-bit key.
    return (uint64_t(uint32_t(boneCapacity)) << 25) + (uint64_t(uint32_t(methodKind)) << 19) +
           (uint64_t(uint32_t(influences)) << 16) + uint64_t(channels);
}

std::string BuildTransformFeedbackFragmentShader(int32_t level)
{
    const bool es = IsESLevel(level);
    std::string text = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
    if (es)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

std::string BuildTransformFeedbackVertexShader(int32_t level, int32_t boneCapacity, int32_t methodKind,
                                               int32_t influences, uint32_t channels)
{
    const bool es = IsESLevel(level);
    const bool normals = (channels & kTFHasNormals) != 0;
    const bool tangents = (channels & kTFHasTangents) != 0;
    // Carries its own spaces so it can sit between two keywords: "const highp float" on ES, "const
    // float" on desktop.
    const char* precision = es ? " highp " : " ";
    std::string text = std::string("#version ") + (es ? "300 es\n" : "150\n") + "\n";
    // GLSL 150 has no layout(location) on vertex inputs without this extension; "300 es" has it
    // built in.
    if (!es)
        text += "#extension GL_ARB_explicit_attrib_location : enable\n";
    text += "const int max_bone_count = " + std::to_string(boneCapacity) + ";\nconst" + precision +
            "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + precision +
            "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=" + std::to_string(0) +
            ") in vec3 in_vertex;\n";
    if (normals)
        text += "layout(location=" + std::to_string(2) + ") in vec3 in_normal;\n";
    if (tangents)
        text += "layout(location=" + std::to_string(3) + ") in vec4 in_tangent;\n";
    // Two or four influences read index and weight vectors; any other count reads a single index
    // and no weights.
    if (influences == 2)
    {
        text += "layout(location=" + std::to_string(4) + ") in ivec2 in_boneIndices;\n";
        text += "layout(location=" + std::to_string(5) + ") in vec2  in_boneWeights;\n";
    }
    else if (influences == 4)
    {
        text += "layout(location=" + std::to_string(4) + ") in ivec4 in_boneIndices;\n";
        text += "layout(location=" + std::to_string(5) + ") in vec4  in_boneWeights;\n";
    }
    else
    {
        text += "layout(location=" + std::to_string(4) + ") in int in_boneIndices;\n";
    }
    text += "out vec3 out_pos;\n";
    if (normals)
        text += "out vec3 out_normal;\n";
    if (tangents)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    switch (methodKind)
    {
    case TFMethod::kUniforms:
        text += "uniform vec4 bones[max_bone_count*3];\n";
        // The macro is left open on purpose here and in the other cases: the line after the switch
        // appends the fourth vector and the closing parenthesis.
        text += "#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
        break;
    case TFMethod::kUniformBuffer:
        text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
        text += "#define GET_MATRIX(idx) mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], "
                "Matrices.bones[int(idx)*3 + 2]";
        break;
    default:
        // highp on ES: a vertex shader's samplers default to lowp there, and the bones would be
        // sampled at half precision.
        text += std::string("uniform") + precision + "sampler2D bones;\n";
        text += "#define GET_MATRIX(idx) mat4(";
        // Samples texel centres so that no neighbouring bone is blended in. The columns of a
        // 3-texel row lie at 1/6, 1/2 and 5/6; for rows, bone 3 of a capacity of 8 gives 3/8 +
        // 0.0625 = 0.4375, which is 3.5/8.
        text += "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        text += "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
        break;
    }
    // mat4 takes columns, so the stored bone rows become columns and the matrix is the transpose
    // of the bone matrix. This is why the vectors below are multiplied from the left.
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (influences == 2 || influences == 4)
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        // Weights of zero skip the matrix fetch. The first influence has no such test, so its
        // index must be valid even when its weight is zero.
        text += "\tif(in_boneWeights[1] > 0.0)\n";
        text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (influences == 4)
        {
            text += "\tif(in_boneWeights[2] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            text += "\tif(in_boneWeights[3] > 0.0)\n";
            text += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w at 0 the translation drops out. The result's w is 0 as well, so normalizing the vec4
    // gives the same length as normalizing its xyz.
    if (normals)
        text += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    // The tangent's w is passed through unchanged, since only its direction is skinned.
    if (tangents)
        text += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
                "in_tangent.w);\n";
    text += "}\n";
    return text;
}

size_t GetTransformFeedbackProgramCount()
{
    return s_Programs.size();
}

size_t GetTransformFeedbackQueuedJobCount()
{
    return s_Jobs.size();
}

void ReleaseTransformFeedbackPrograms()
{
    // Jobs point at program entries, so the queue is emptied before the entries go. Without a
    // current layer the names are just forgotten.
    s_Jobs.clear();
    GLCallLayerGLES* layer = GetCurrentGLCallLayer();
    if (layer != nullptr)
    {
        for (auto& [key, entry] : s_Programs)
        {
            layer->DeleteProgram(entry.program);
            layer->DeleteShader(entry.vertexShader);
        }
        layer->DeleteShader(s_FragmentShader);
    }
    s_Programs.clear();
    s_FragmentShader = 0;
}

// --- The device's operations ---

GfxSkinPoseBuffer* GfxDeviceGLES::CreateSkinPoseBuffer()
{
    if (!GetGraphicsCaps().supportsTransformFeedback)
        return nullptr;
    return MIREL_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice);
}

void GfxDeviceGLES::DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Queued jobs must not outlive the pose they read.
    for (auto job = s_Jobs.begin(); job != s_Jobs.end();)
        job = job->second.pose == buffer ? s_Jobs.erase(job) : std::next(job);
    MIREL_DELETE(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount)
{
    if (buffer != nullptr && poses != nullptr)
        static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(poses, boneCount);
}

// Queues the skin if its pose has been updated at least once, it has a destination and vertices,
// and its program exists or can be built; otherwise the skin is dropped.
void GfxDeviceGLES::SkinOnGPU(const SkinMeshInfo& skin)
{
    auto* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(skin.poseBuffer);
    if (pose != nullptr && pose->GetMethod() != nullptr && skin.destination != nullptr && skin.vertexCount > 0)
    {
        const int32_t kind = pose->GetMethod()->GetKind();
        const uint64_t key =
            GetTransformFeedbackProgramKey(pose->GetBoneCapacity(), kind, skin.bonesPerVertex, skin.channelMask);
        auto found = s_Programs.find(key);
        const ProgramEntry* entry = found != s_Programs.end() ? &found->second : nullptr;
        if (entry == nullptr)
            entry = BuildProgram(m_Layer, m_State, m_Level, key, pose->GetBoneCapacity(), kind, skin.bonesPerVertex,
                                 skin.channelMask);
        if (entry != nullptr)
        {
            SkinJob job;
            job.program = entry;
            job.source = skin.source;
            job.boneBuffer = skin.boneBuffer;
            job.pose = pose;
            job.destination = skin.destination;
            job.vertexCount = skin.vertexCount;
            job.influences = skin.bonesPerVertex;
            job.channels = skin.channelMask;
            // Keyed by GL program name, so jobs sharing a program run one after another. Jobs of
            // different programs may therefore run in another order than they arrived.
            s_Jobs.emplace(entry->program, job);
        }
    }
    // Tested outside the block above, so a last skin that could not be queued still flushes the
    // jobs before it.
    if (skin.lastThisFrame)
        RunSkinJobs();
}

void GfxDeviceGLES::RunSkinJobs()
{
    if (s_Jobs.empty())
        return;
    // Discarded or not, a draw needs a complete framebuffer: the targets the device switched to
    // lazily are bound first (a surfaceless context has no default framebuffer to fall back on).
    GetFramebufferManager().ApplyPendingRenderTargets();
    // The points are drawn for the captured outputs alone. Discard is switched off again after the
    // loop, or later draws would produce no pixels.
    m_Layer.Enable(kGLCapRasterizerDiscard);
    for (const auto& [name, job] : s_Jobs)
    {
        auto* destination = static_cast<VertexBufferGLES*>(job.destination);
        // Swaps the destination's data buffer for another when the GPU may still read the current
        // one, so the GL name has to be taken from the returned buffer.
        DataBufferGLES* output = destination->EnsureDataBuffer(int32_t(destination->size));
        if (!output->IsAllocated())
            output->Allocate(output->GetSize(), nullptr);
        m_Layer.BindTransformFeedbackBase(0, output->GetBuffer());
        // Comes before the method's Bind, because the uniform method writes to the current
        // program.
        SetDeviceProgram(m_State, job.program->program, false, 0);
        TFMethod* method = job.pose->GetMethod();
        method->Bind(job.program->bones);

        const bool normals = (job.channels & kTFHasNormals) != 0;
        const bool tangents = (job.channels & kTFHasTangents) != 0;
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, 0);
        if (normals)
            bindings.Bind(kShaderChannelNormal, 2);
        if (tangents)
            bindings.Bind(kShaderChannelTangent, 4);
        bindings.Bind(kShaderChannelTexCoord1, 5);
        if (job.influences >= 2)
            bindings.Bind(kShaderChannelTexCoord2, 6);

        VertexChannelsLayout layout;
        // Channels not filled in below stay zeroed.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        if (normals)
            layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        if (tangents)
            layout.channels[kShaderChannelTangent] = {0, uint8_t(normals ? 24 : 12), kChannelFormatFloat, 4};
        // The bone stream stores weights first and indices after them: four float weights put the
        // indices at byte 16, two put them at 8. With one influence there are no weights and the
        // index sits at 0.
        const uint8_t indexOffset = job.influences == 4 ? 16 : job.influences == 2 ? 8 : 0;
        layout.channels[kShaderChannelTexCoord1] = {1, indexOffset, kChannelFormatInteger, uint8_t(job.influences)};
        layout.channels[kShaderChannelTexCoord2] = {1, 0, kChannelFormatFloat, uint8_t(job.influences)};
        const VertexDeclarationGLES declaration(layout);

        VertexStreamGLES streams[2];
        const DataBufferGLES* source = VertexDataOf(job.source.buffer);
        const DataBufferGLES* bones = VertexDataOf(job.boneBuffer);
        streams[0].buffer = source != nullptr ? source->GetBuffer() : 0;
        streams[0].stride = job.source.stride;
        streams[1].buffer = bones != nullptr ? bones->GetBuffer() : 0;
        streams[1].stride = SkinStreamStride(job.influences);
        SetupVertexAttributesGLES(m_Layer, bindings, declaration, streams, 0, 2, 0, nullptr);

        // Points map one input vertex to one captured vertex, so the output keeps the source's
        // vertex order and the mesh's indices still apply.
        m_Layer.DrawCapturingTransformFeedback(kPrimitivePoints, job.vertexCount);
        method->AfterDraw();
        // Marks the output as in flight, so the next write to this destination goes to a different
        // data buffer.
        output->RecordUse();
    }
    s_Jobs.clear();
    m_Layer.Disable(kGLCapRasterizerDiscard);
    // Skipped where there are no uniform buffer bindings, since binding point 0 does not exist
    // there.
    if (GetGLESCaps().maxUniformBufferBindings > 0)
        m_Layer.BindUniformBufferBase(0, 0);
    // Detaches the last output, which later draws read as an ordinary vertex buffer.
    m_Layer.BindTransformFeedbackBase(0, 0);
    // The texture method bound its bones on unit 0 behind the device's back.
    m_State.textureUnits[0] = DeviceStateGLES::TextureUnit();
    // Bind and AfterDraw also selected unit 0 through the layer, so the recorded active unit no
    // longer holds and is reset.
    m_State.activeUnit = -1;
}
