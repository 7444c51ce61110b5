#include "Runtime/UI/CanvasBatch.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include <string>

using Mirel::Material;

DrawBuffersRange CanvasDrawCall::GetRange() const
{
    DrawBuffersRange range;
    range.topology = topology;
    range.firstIndexByte = uint32_t(firstIndexByte);
    range.indexCount = uint32_t(indexCount);
    range.baseVertex = uint32_t(baseVertex);
    range.firstVertex = 0;
    range.vertexCount = uint32_t(vertexCount);
    return range;
}

namespace
{
// Reports the renderers the last build left out for their size, once per renderer.
void ReportOversizedRenderers(CanvasBatchData& data)
{
    for (InstanceID id : data.oversizedRenderers)
    {
        const Object* renderer = FindObjectInInstanceIDMap(id);
        const std::string message =
            std::string("Canvas element \"") + (renderer != nullptr ? renderer->GetName() : "") +
            "\" has a mesh part of more than 65535 vertices, which one draw call cannot address; it is not drawn.";
        LogMessageOnce(message.c_str(), kLogScriptingWarning, id);
    }
    data.oversizedRenderers.clear();
}
} // namespace

void ScheduleCanvasBatchJobs(CanvasBatchData& data, int32_t entryCount, const CanvasEntry* entries,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchSettings& settings,
                             float groupAlpha)
{
    (void)entries;
    (void)settings;
    (void)groupAlpha;
    WaitCanvasBatchJobs(data);
    data.batchCount = 0;
    data.drawCallCount = 0;
    data.bounds = kEmptyCanvasBounds;
    if (entryCount <= 0 || vertexTotal <= 0 || indexTotal <= 0)
        return;
}

void WaitCanvasBatchJobs(CanvasBatchData& data)
{
    if (data.batchJob.group != nullptr)
        SyncJobGroup(data.batchJob);
    if (data.geometryJob != 0)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->SyncGeometryJob(data.geometryJob);
        data.geometryJob = 0;
    }
    if (!data.oversizedRenderers.empty())
        ReportOversizedRenderers(data);
}

void ClearCanvasBatchData(CanvasBatchData& data)
{
    WaitCanvasBatchJobs(data);
    for (CanvasDrawCall& call : data.drawCalls)
        if (call.properties != nullptr)
            call.properties->Release();
    data.drawCalls = dynamic_array<CanvasDrawCall>(kMemRenderer);
    data.batches = dynamic_array<CanvasBatch>(kMemRenderer);
    data.batchCount = 0;
    data.drawCallCount = 0;
    data.bounds = kEmptyCanvasBounds;
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        if (data.vertexBuffer != nullptr)
            device->DeleteBuffer(data.vertexBuffer);
        if (data.indexBuffer != nullptr)
            device->DeleteBuffer(data.indexBuffer);
    }
    data.vertexBuffer = nullptr;
    data.indexBuffer = nullptr;
    data.vertexBufferSize = 0;
    data.indexBufferSize = 0;
    data.vertexDeclaration = nullptr;
}

Material* GetCanvasBatchMaterial(const CanvasBatch& batch)
{
    if (batch.kind != CanvasBatch::kDraw || batch.materialId == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(batch.materialId);
    return object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

Shader* GetCanvasBatchShader(const Material& material)
{
    // The material's own shader when it still exists, else the fallback.
    return material.GetShader();
}
