#pragma once

// The level-of-detail state that LOD groups are chosen by: a distance bias and the highest
// level-of-detail index that may be used. A singleton that exists only while level-of-detail
// groups are in use; quality settings write it when it exists. Main thread only.
class LODGroupManager
{
public:
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int maximum) { m_MaximumLOD = maximum; }

private:
    float m_LODBias = 1.0f;
    int m_MaximumLOD = 0;
};

// Null while there is none.
LODGroupManager* GetLODGroupManagerPtr();
void CreateLODGroupManager();
void DestroyLODGroupManager();
