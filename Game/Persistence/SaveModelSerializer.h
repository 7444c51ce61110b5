#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include <cstdint>

// The save model's serializer: one hand-written write routine and one read routine per model type,
// chosen by the type's key, over the protocol-buffer writer and reader of the wire layer. No
// reflection and no schema at run time. Every failure raises a managed exception out of the call
// (ProtoException for bad data and values, InvalidCastException for an object of another type);
// callers catch it and treat the bytes as unreadable or the write as failed. A failed write leaves
// the writer's length, nesting and reference numbering as it found them.
//
// The stored streams are two length-prefixed calls in a row, header then root; each numbers its
// object references from 1 again.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

// The model's types by key, in the order of the index.
#define MIREL_SAVE_MODEL_TYPES(MESSAGE, VALUE, ENUMERATION)                                                  \
    MESSAGE(0, BridgePartRecord)                                                                             \
    MESSAGE(1, BridgeRecord)                                                                                 \
    MESSAGE(2, BridgeFileHeader)                                                                             \
    VALUE(3, BoolKeyframe)                                                                                   \
    VALUE(4, ColorKeyframe)                                                                                  \
    VALUE(5, FloatKeyframe)                                                                                  \
    VALUE(6, ParticlesKeyframe)                                                                              \
    VALUE(7, RotationKeyframe)                                                                               \
    MESSAGE(8, RecordedObject)                                                                               \
    MESSAGE(9, ReplayRecord)                                                                                 \
    MESSAGE(10, ReplayFileHeader)                                                                            \
    MESSAGE(11, BehaviourTrack)                                                                              \
    MESSAGE(12, AudioTrack)                                                                                  \
    MESSAGE(13, BlendShapeTrack)                                                                             \
    MESSAGE(14, BridgePartTrack)                                                                             \
    VALUE(15, ColorValue)                                                                                    \
    VALUE(16, PackedColor)                                                                                   \
    MESSAGE(17, GameObjectTrack)                                                                             \
    MESSAGE(18, ParticleRecord)                                                                              \
    MESSAGE(19, ParticlesTrack)                                                                              \
    VALUE(20, CompressedQuaternion)                                                                          \
    MESSAGE(21, RendererTrack)                                                                               \
    MESSAGE(22, BlendShapesTrack)                                                                            \
    MESSAGE(23, TransformTrack)                                                                              \
    MESSAGE(24, StringTrack)                                                                                 \
    VALUE(25, HalfVector3)                                                                                   \
    VALUE(26, HalfVector4)                                                                                   \
    MESSAGE(27, DamageColorTrack)                                                                            \
    VALUE(28, StringKeyframe)                                                                                \
    VALUE(29, PositionKeyframe)                                                                              \
    VALUE(30, ScaleKeyframe)                                                                                 \
    VALUE(31, HalfFloat)                                                                                     \
    MESSAGE(32, Vector2Record)                                                                               \
    MESSAGE(33, Vector3Record)                                                                               \
    MESSAGE(34, CheckedIntValue)                                                                             \
    MESSAGE(35, BridgeSlotRecord)                                                                            \
    MESSAGE(36, LevelRecord)                                                                                 \
    MESSAGE(37, LevelGroupRecord)                                                                            \
    MESSAGE(38, ProfileModel)                                                                                \
    MESSAGE(39, ProfileFileHeader)                                                                           \
    MESSAGE(40, LevelEntryRecord)                                                                            \
    MESSAGE(41, StatisticsRecord)                                                                            \
    MESSAGE(42, NamedFlagRecord)                                                                             \
    ENUMERATION(43, BridgePartKind)                                                                          \
    ENUMERATION(44, BridgePartFlag)                                                                          \
    ENUMERATION(45, BridgeHeaderMode)                                                                        \
    ENUMERATION(46, RecordedObjectKind)                                                                      \
    ENUMERATION(47, ReplayFormatVersion)                                                                     \
    VALUE(48, CheckedIntMapEntry)                                                                            \
    ENUMERATION(49, ProfileFormatVersion)                                                                    \
    ENUMERATION(50, LevelEntryKind)

#define MIREL_SAVE_MODEL_KEY_(key, Type) Type = key,
enum class SaveModelTypeKey : int32_t
{
    MIREL_SAVE_MODEL_TYPES(MIREL_SAVE_MODEL_KEY_, MIREL_SAVE_MODEL_KEY_, MIREL_SAVE_MODEL_KEY_)
};
#undef MIREL_SAVE_MODEL_KEY_
MIREL_ENUM(SaveModelTypeKey, "Game.Persistence", "SaveModelTypeKey")

class SaveModelSerializer final : public System::Object
{
    MIREL_CLASS(SaveModelSerializer, System::Object, "Game.Persistence", "SaveModelSerializer")
    static constexpr int32_t kTypeCount = 51;

    // The type's key, or -1 for a type outside the model. One hash probe.
    static int32_t GetKey(Ref<System::Type> type);
    static int32_t GetKeyOfClass(Mirel::ScriptRuntime::RuntimeClass* klass);
    // Writes the object's fields; a key outside 0 to 50 writes nothing. Values come boxed.
    void Serialize(int32_t key, Ref<System::Object> value, Ref<Mirel::ProtoWire::ProtoWriter> writer);
    // The object read: the existing one filled in, or a new one (values boxed); a key outside 0 to
    // 50 reads nothing and gives null.
    Ref<System::Object> Deserialize(int32_t key, Ref<System::Object> existing, Ref<Mirel::ProtoWire::ProtoReader> reader);
    // Appends a 4-byte little-endian length and the object's message.
    void SerializeWithLengthPrefix(Ref<Mirel::ProtoWire::ProtoWriter> stream, Ref<System::Object> value,
                                   Ref<System::Type> type);
    // The object read from behind the next length prefix; null when the stream is at its end.
    Ref<System::Object> DeserializeWithLengthPrefix(Ref<Mirel::ProtoWire::ProtoReader> stream, Ref<System::Type> type);
    MIREL_METHOD(GetKey)
    MIREL_METHOD(Serialize)
    MIREL_METHOD(Deserialize)
    MIREL_METHOD(SerializeWithLengthPrefix)
    MIREL_METHOD(DeserializeWithLengthPrefix)

    // The same by key, for native callers; a read fills in the existing object when one is given
    // (a message only), so that a caller can tell the fields the stream carries.
    void WriteRoot(Mirel::ProtoWire::ProtoWriter* stream, System::Object* value, SaveModelTypeKey key);
    Ref<System::Object> ReadRoot(Mirel::ProtoWire::ProtoReader* stream, SaveModelTypeKey key,
                                 System::Object* existing = nullptr);
};
} // namespace Game::Persistence
