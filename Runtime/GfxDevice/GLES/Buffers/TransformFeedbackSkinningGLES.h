#pragma once

// GPU skinning of the OpenGL ES device through transform feedback. The skinned-mesh code puts a
// renderer's bone matrices into a pose buffer and asks the device to skin a source stream into a
// destination vertex buffer; the device draws the vertices as points through a generated vertex
// shader with rasterisation discarded and captures the skinned positions, normals and tangents.
// Requests are queued per program and run together when the caller flushes.
//
//   GPUSkinPoseBuffer* pose = device.CreateSkinPoseBuffer();   // null without transform feedback
//   device.UpdateSkinPoseBuffer(pose, boneMatrices, boneCount);
//   device.SkinOnGPU(info);                                     // info.lastThisFrame runs the queue
//
// Bone data go to the shader by one of three methods, chosen per pose buffer by what the
// implementation can hold: plain uniforms, a uniform block, or float textures. Everything here
// runs on the thread owning the GL context; the program cache and the job queue are process-wide
// and take no locks.
#include "Runtime/GfxDevice/GLES/CallLayer/GLEntryPointsGLES.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <string>
#include <vector>

class DataBufferGLES;

// How a pose buffer's bone rows reach the skinning shader. The write area takes 12 floats per
// bone: three rows of four, row r being (m[r], m[r + 4], m[r + 8], m[r + 12]) of the bone's
// column-major matrix.
class TFMethod
{
public:
    enum Kind : int32_t
    {
        kUniforms = 0,
        kUniformBuffer = 1,
        kTextures = 2,
    };

    explicit TFMethod(int32_t kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    virtual float* GetWriteArea(int32_t floatCount) = 0;
    virtual void Commit() = 0;
    // Kinds 0 and 2 take the bones uniform's location, kind 1 its block index.
    virtual void Bind(GLint locationOrBlock) = 0;
    virtual void AfterDraw() = 0;
    virtual bool Fits(int32_t boneCapacity) const = 0;

    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};

// A float array sent with glUniform4fv.
class UniformTFMethod final : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniforms) {}
    float* GetWriteArea(int32_t floatCount) override;
    void Commit() override {}
    void Bind(GLint location) override;
    void AfterDraw() override {}
    bool Fits(int32_t boneCapacity) const override;

private:
    std::vector<float> m_Floats;
};

// A pooled uniform buffer bound to uniform-buffer binding 0; each update takes a fresh buffer, the
// previous one going back to the pool, so a buffer the GPU still reads is never rewritten.
class UniformBufferTFMethod final : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* GetWriteArea(int32_t floatCount) override;
    void Commit() override;
    void Bind(GLint blockIndex) override;
    void AfterDraw() override;
    bool Fits(int32_t boneCapacity) const override;

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
    // Where the bones go when the buffer could not be mapped.
    std::vector<float> m_Unmapped;
};

// Three float textures, 3 texels wide and one row per bone, used in turn: a batch never rewrites
// the texture the previous two batches may still be reading.
class TextureTFMethod final : public TFMethod
{
public:
    static constexpr int32_t kTextureCount = 3;

    TextureTFMethod();
    ~TextureTFMethod() override;
    float* GetWriteArea(int32_t floatCount) override;
    void Commit() override;
    void Bind(GLint location) override;
    void AfterDraw() override;
    bool Fits(int32_t boneCapacity) const override;

    GLuint GetCurrentTexture() const { return m_Textures[m_Rotation]; }

private:
    GLuint m_Textures[kTextureCount] = {};
    int32_t m_Heights[kTextureCount] = {};
    int32_t m_Rotation = 0;
    std::vector<float> m_Floats;
    int32_t m_Rows = 0;
};

// The OpenGL ES device's pose buffer: its bone capacity (a multiple of 8) and the method that
// holds its bones, which it owns.
class TransformFeedbackSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    int32_t GetBoneCapacity() const override { return m_BoneCapacity; }
    ~TransformFeedbackSkinPoseBuffer() override;

    // The bone count rounded up to a multiple of 8 becomes the capacity; a method that does not
    // fit it is replaced (uniforms, else a uniform buffer, else textures); then the first
    // boneCount bones are written and committed.
    void Update(const Matrix4x4f* bones, int32_t boneCount);

    TFMethod* GetMethod() const { return m_Method; }

private:
    int32_t m_BoneCapacity = 0;
    TFMethod* m_Method = nullptr;
};

// Channel bits of a skinning request.
constexpr uint32_t kTFCapturePositions = 1u << 0;
constexpr uint32_t kTFHasNormals = 1u << 1;
constexpr uint32_t kTFHasTangents = 1u << 7;

// The program cache's key of a request.
uint64_t GetTransformFeedbackProgramKey(int32_t boneCapacity, int32_t methodKind, int32_t influences,
                                        uint32_t channels);
// The generated texts, for the level the device runs at.
std::string BuildTransformFeedbackVertexShader(int32_t level, int32_t boneCapacity, int32_t methodKind,
                                               int32_t influences, uint32_t channels);
std::string BuildTransformFeedbackFragmentShader(int32_t level);
size_t GetTransformFeedbackProgramCount();
size_t GetTransformFeedbackQueuedJobCount();
// Deletes the shared fragment shader and every cached program with its vertex shader; the queue
// is emptied too, since its jobs point into the cache.
void ReleaseTransformFeedbackPrograms();
