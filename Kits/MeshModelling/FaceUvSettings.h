#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>
#include <string>

// How one face of an editable mesh gets its first texture coordinates: the projected points are
// fitted or stretched, moved to the origin (unless in world space), scaled, turned, mirrored,
// exchanged and shifted. lastCenter and lastSize record the bounds of the last projection; copies
// and resets do not carry them. Faces never share one after copying. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

enum class UvFillMode : int32_t
{
    FitUniform = 0,
    Repeat = 1,
    StretchToFill = 2,
};
MIREL_ENUM(UvFillMode, "Kits.MeshModelling", "UvFillMode")
MIREL_ENUM_VALUES(UvFillMode, {"FitUniform", UvFillMode::FitUniform}, {"Repeat", UvFillMode::Repeat},
                  {"StretchToFill", UvFillMode::StretchToFill})

enum class UvAnchor : int32_t
{
    AlignRight = 0,
    AlignLeft = 1,
    AlignTop = 2,
    AlignCenter = 3,
    AlignBottom = 4,
    NoAlign = 5,
};
MIREL_ENUM(UvAnchor, "Kits.MeshModelling", "UvAnchor")
MIREL_ENUM_VALUES(UvAnchor, {"AlignRight", UvAnchor::AlignRight}, {"AlignLeft", UvAnchor::AlignLeft},
                  {"AlignTop", UvAnchor::AlignTop}, {"AlignCenter", UvAnchor::AlignCenter},
                  {"AlignBottom", UvAnchor::AlignBottom}, {"NoAlign", UvAnchor::NoAlign})

class FaceUvSettings final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FaceUvSettings, System::Object, "Kits.MeshModelling", "FaceUvSettings")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    using Vector2 = MirelEngine::Vector2;
    using SettingsArray = Mirel::ScriptRuntime::ManagedArray<Ref<FaceUvSettings>>;
    using SerializationInfo = System::Runtime::Serialization::SerializationInfo;
    using StreamingContext = System::Runtime::Serialization::StreamingContext;

    static constexpr const char* kTerminator = "\n";
    static constexpr const char* kEmptyListText = "(no settings)";
    static constexpr const char* kNullText = "null";

    FaceUvSettings() = default;
    FaceUvSettings(bool inWorldSpace, bool flipU, bool flipV, bool swapUv, UvFillMode mode, Vector2 scale,
                   Vector2 offset, float degrees, UvAnchor align);
    // Reads back the eleven values WriteSerializedValues wrote, lastCenter and lastSize included.
    FaceUvSettings(Ref<SerializationInfo> record, StreamingContext context);
    // A new copy of other's stored settings; lastCenter and lastSize start at zero.
    static Ref<FaceUvSettings> CopyOf(const Ref<FaceUvSettings>& other);

    MIREL_FIELD(bool, worldSpace) = false;
    MIREL_FIELD(bool, mirrorU) = false;
    MIREL_FIELD(bool, mirrorV) = false;
    MIREL_FIELD(bool, exchangeUv) = false;
    MIREL_FIELD(UvFillMode, fillMode) = UvFillMode::Repeat;
    MIREL_FIELD(Vector2, tiling) = Vector2{1.0f, 1.0f};
    MIREL_FIELD(Vector2, shift) = Vector2{0.0f, 0.0f};
    MIREL_FIELD(float, angle) = 0.0f;
    MIREL_FIELD(UvAnchor, anchor) = UvAnchor::NoAlign;
    MIREL_FIELD(Vector2, lastCenter) = Vector2{0.0f, 0.0f};
    MIREL_FIELD(Vector2, lastSize) = Vector2{0.0f, 0.0f};

    // Every field, one named value each, in field order.
    void WriteSerializedValues(Ref<SerializationInfo> record, StreamingContext context) const;
    // Every field but lastCenter and lastSize back to its default.
    void ResetToDefaults();
    // A new world-space, fit-uniform settings object at every call.
    static Ref<FaceUvSettings> get_WorldPreset();
    MIREL_STATIC_FIELD_F(Ref<FaceUvSettings>, s_WorldPreset, Mirel::ScriptRuntime::kFieldPrivate);
    std::string Text() const;
    std::string Text(const std::string& separator) const;
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;
    static std::string FormatSettingsList(Ref<SettingsArray> settings, const std::string& separator);
};

} // namespace Kits::MeshModelling
