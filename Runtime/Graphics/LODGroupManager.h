#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The level-of-detail manager: the registered groups and each camera's choice of their levels.

class Camera;
class LODGroup;

// What the level-of-detail evaluation needs of a camera.
struct LODCameraParameters
{
    bool isOrthographic = false;
    Vector3f position;
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
};

// One registered group: where it is, how big, and the distances at which each of its levels gives
// way to the next, with the fade of each. Record 0 is a zero-filled placeholder.
struct LODGroupRecord
{
    static constexpr int kMaxLODs = 8;

    Vector3f worldReferencePoint;
    float worldSpaceSize;
    // Beyond the largest distance the group is culled.
    float maxDistance;
    int32_t lodCount;
    // distances[i] = size / the screen-relative height of level i.
    float distances[kMaxLODs];
    // Per level: 0 no fade, a positive fade-band width in distance units, or one of the marker bit
    // patterns below.
    float fadeParameters[kMaxLODs];
    const LODGroup* group;
    // 0 when not forced, else the mask shown.
    int32_t forceLODMask;
};

// Bit patterns of LODGroupRecord::fadeParameters that are no band width.
constexpr uint32_t kLODFadeContinuous = 0x80000000u;
constexpr uint32_t kLODFadeAnimatedFirst = 0x80000001u;
// Bit 1 set: a finer animated level precedes this one.
constexpr uint32_t kLODFadeAnimatedLater = 0x80000003u;

// One camera's result: per group record, the visible levels (bit i: level i) and the fade value.
struct LODCameraData
{
    LODCameraData() : masks(kMemRenderer), fades(kMemRenderer) {}

    // Identity only; never dereferenced.
    const Camera* camera = nullptr;
    double lastEvaluation = 0.0;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// Chooses, for every registered level-of-detail group and once per camera and frame, which level is
// visible, and whether two adjacent levels cross-fade and by how much. The quality settings write
// the bias and the highest level that may be used. The global manager exists only while
// level-of-detail groups are in use; other managers (a terrain's trees) take further indices in
// the registry of level-of-detail data sources. Main thread only.
class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int maximum) { m_MaximumLOD = maximum; }

    // The group's index (the record count before), with a zero mask and fade for every camera.
    uint32_t AddLODGroup(const LODGroup& group, const Vector3f& position, float size);
    // Recomputes the record from the group, for a new group or one that changed. A group of more
    // levels than a record holds keeps its first kMaxLODs and logs an error naming it.
    void UpdateLODGroupRecord(uint32_t index, const LODGroup& group, const Vector3f& position, float size);
    void SetForceLODMask(uint32_t index, int32_t mask) { m_Records[index].forceLODMask = mask; }
    // Evaluates every group for the camera unless it was evaluated less than a millisecond ago.
    void UpdateCamera(const LODCameraParameters& parameters, const Camera* camera, float deltaTime);
    // Drops the camera's data (the last entry takes its place).
    void RemoveCamera(const Camera* camera);
    // Drops the data of every camera not evaluated within the cross-fade animation duration.
    void ExpireCameras();
    // Only the placeholder record, and the placeholder entry of every camera, remain.
    void Clear();
    void Reserve(size_t count);

    // Null when the camera has not been evaluated.
    const LODCameraData* FindCameraData(const Camera* camera) const;
    size_t GetRecordCount() const { return m_Records.size(); }
    const LODGroupRecord& GetRecord(uint32_t index) const { return m_Records[index]; }
    size_t GetCameraCount() const { return m_Cameras.size(); }
    uint32_t GetDataSourceIndex() const { return m_DataSourceIndex; }

    static constexpr float kCrossFadeAnimationDuration = 0.5f;

private:
    friend void CreateLODGroupManager();
    // The global manager holds index 0 of the registry rather than a handle of it.
    void TakeGlobalDataSourceIndex();
    LODCameraData& FindOrCreateCameraData(const Camera* camera);
    void EvaluateCamera(const LODCameraParameters& parameters, LODCameraData& data, float deltaTime) const;
    void DestroyCameraData(size_t index);

    uint32_t m_DataSourceHandle;
    uint32_t m_DataSourceIndex;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int m_MaximumLOD = 0;
    dynamic_array<LODCameraData*> m_Cameras;
};

// The renderer's fade value (for its shader) from its group's mask byte and fade value: 0 when the
// renderer belongs to no level; never exactly 0.5, which would read as neither side of a fade.
float ComputeLODFade(uint32_t groupIndex, uint8_t rendererMask, const uint8_t* masks, const float* fades);

// Bit 0 of the flags of CollectLODDataSources: leave the terrain's managers out.
constexpr uint32_t kLODDataSourcesGlobalOnly = 1u;
// Sizes sources to the number of registered data sources, all null but the global manager at 0;
// the terrain managers would fill their own entries (there are none yet).
void CollectLODDataSources(const Camera* camera, dynamic_array<const LODGroupManager*>& sources, uint32_t flags);

// Null while there is none.
LODGroupManager* GetLODGroupManagerPtr();
void CreateLODGroupManager();
void DestroyLODGroupManager();
