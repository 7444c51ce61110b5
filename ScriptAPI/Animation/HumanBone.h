#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// MirelEngine.HumanBone and MirelEngine.HumanBoneLimit: one bone of a humanoid skeleton's
// description, the skeleton's bone name paired with the human bone it plays, and the limits of its
// muscles. Plain records; any thread.
namespace MirelEngine
{

struct HumanBoneLimit
{
    MIREL_VALUE_TYPE(HumanBoneLimit, "MirelEngine", "HumanBoneLimit")
    MIREL_FIELD_F(Vector3, m_Min, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector3, m_Max, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Vector3, m_Center, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_AxisLength, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_UseDefaultValues, Mirel::ScriptRuntime::kFieldPrivate);
};
static_assert(sizeof(HumanBoneLimit) == 44);

// A HumanBone as native code receives it: the names as UTF-8 strings of their own, which
// HumanBone::CleanupPlatformRecord frees.
struct HumanBonePlatformRecord
{
    char* boneName;
    char* humanName;
    HumanBoneLimit limit;
};

struct HumanBone
{
    MIREL_VALUE_TYPE(HumanBone, "MirelEngine", "HumanBone")
    MIREL_FIELD_F(Ref<System::String>, m_BoneName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, m_HumanName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(HumanBoneLimit, limit);

    Ref<System::String> get_boneName() const { return m_BoneName; }
    void set_boneName(Ref<System::String> value) { m_BoneName = value; }
    Ref<System::String> get_humanName() const { return m_HumanName; }
    void set_humanName(Ref<System::String> value) { m_HumanName = value; }

    // Null names cross as null strings.
    HumanBonePlatformRecord ToPlatformRecord() const;
    static HumanBone FromPlatformRecord(const HumanBonePlatformRecord& record);
    static void CleanupPlatformRecord(HumanBonePlatformRecord& record);
};

} // namespace MirelEngine
