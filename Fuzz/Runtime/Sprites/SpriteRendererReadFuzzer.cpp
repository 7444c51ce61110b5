// Reads the input as a sprite renderer's stored data; the first byte picks the read (0 native, 1
// byte-swapped, 2 the converting read through the current layout). It writes and reads again to
// the same bytes. Then, given a quad sprite of its own, the renderer draws it alone (its first and
// its second slot) and three times in one batch on the recording device: whatever the stored tint
// and flips, one draw of 4 and one of 12 vertices come out, every position is finite and lies on
// the quad's corners mirrored, and the tint bytes are what the conversion gives.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
fuzz::StoredObjectReader<SpriteRenderer>* s_Reader = nullptr;
RecordingGfxDevice* s_Device = nullptr;
Sprite* s_Quad = nullptr;

// Every vertex of the draw (24 bytes: position, colour, texture coordinate) at (+-0.5, +-0.5, 0)
// with the colour given.
void RequireQuadVertices(const RecordingGfxDevice::Draw& draw, ColorRGBA32 color)
{
    fuzz::Require(!draw.ranges.empty() && !draw.streams.empty());
    const std::vector<uint8_t>* bytes = s_Device->BufferBytes(draw.streams[0].buffer);
    const uint32_t count = draw.ranges[0].vertexCount;
    fuzz::Require(bytes != nullptr && bytes->size() >= size_t(count) * 24);
    for (uint32_t v = 0; v < count; ++v)
    {
        float position[3];
        std::memcpy(position, bytes->data() + size_t(v) * 24, sizeof(position));
        fuzz::Require(std::fabs(position[0]) == 0.5f && std::fabs(position[1]) == 0.5f && position[2] == 0.0f);
        uint8_t tint[4];
        std::memcpy(tint, bytes->data() + size_t(v) * 24 + 12, sizeof(tint));
        fuzz::Require(ColorRGBA32(tint[0], tint[1], tint[2], tint[3]) == color);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Device = new RecordingGfxDevice();
    SetGfxDevice(s_Device);
    s_Quad = static_cast<Sprite*>(ProduceObject(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Quad != nullptr);
    SharedSpriteRenderData& data = s_Quad->GetWritableSharedData();
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& corner : corners)
        data.vertices.push_back({Vector3f(corner[0], corner[1], 0), Vector2f(corner[0] + 0.5f, corner[1] + 0.5f)});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        data.indices.push_back(i);
    s_Reader = new fuzz::StoredObjectReader<SpriteRenderer>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SpriteRenderer* renderer = s_Reader->Read(data, size);
    if (renderer == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();

    renderer->SetSprite(PPtr<Sprite>(s_Quad->GetInstanceID()));
    AABB local;
    renderer->GetLocalAABB(local);
    fuzz::Require(std::isfinite(local.m_Center.x) && std::isfinite(local.m_Extent.x));

    ShaderChannelBindings pass;
    pass.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    s_Device->ClearCalls();
    renderer->Render(0, pass);
    renderer->Render(1, pass);
    BatchInstance items[3];
    for (BatchInstance& item : items)
    {
        item.worldMatrix = Matrix4x4f::Identity();
        item.otherRenderer = renderer;
    }
    const BatchList list = {items, 3, true};
    renderer->RenderMultiple(list, pass);
    fuzz::Require(s_Device->draws.size() == 2);
    fuzz::Require(s_Device->draws[0].ranges[0].vertexCount == 4 && s_Device->draws[1].ranges[0].vertexCount == 12);
    const ColorRGBA32 color = ConvertSpriteTint(renderer->GetColor(), false);
    RequireQuadVertices(s_Device->draws[0], color);
    RequireQuadVertices(s_Device->draws[1], color);
    s_Device->AdvanceDynamicVBOFrame(s_Device->GetDynamicVBOFrame() + 1);
    return 0;
}
