#pragma once

// The assemblies of the script field tests, their fuzz target and their benchmark: a small
// "MirelEngine.dll" with the engine's value types, wrappers, attributes and callback interface, and
// a script assembly "FieldTests.dll" with a script of every field kind, nested types, arrays and
// lists of each, a class cycle and callback receivers. No GoogleTest here, so that the fuzz target
// and the benchmark link it too.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Serialize/PPtr.h"
#include "Tests/Runtime/Mono/StoredBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FieldTestEngine
{
using Mirel::ScriptRuntime::Ref;

class Object : public Mirel::ScriptRuntime::EngineObjectWrapper
{
    MIREL_CLASS(Object, Mirel::ScriptRuntime::EngineObjectWrapper, "MirelEngine", "Object")
};
class Component : public Object
{
    MIREL_CLASS(Component, Object, "MirelEngine", "Component")
};
class Transform : public Component
{
    MIREL_CLASS(Transform, Component, "MirelEngine", "Transform")
};
class GameObject : public Object
{
    MIREL_CLASS(GameObject, Object, "MirelEngine", "GameObject")
};
class Behaviour : public Component
{
    MIREL_CLASS(Behaviour, Component, "MirelEngine", "Behaviour")
};
class MonoBehaviour : public Behaviour
{
    MIREL_CLASS(MonoBehaviour, Behaviour, "MirelEngine", "MonoBehaviour")
};
class ScriptableObject : public Object
{
    MIREL_CLASS(ScriptableObject, Object, "MirelEngine", "ScriptableObject")
};

class SerializeField final : public System::Attribute
{
    MIREL_CLASS(SerializeField, System::Attribute, "MirelEngine", "SerializeField")
};
class SerializePrivateVariables final : public System::Attribute
{
    MIREL_CLASS(SerializePrivateVariables, System::Attribute, "MirelEngine", "SerializePrivateVariables")
};

class ISerializationCallbackReceiver
{
    MIREL_INTERFACE(ISerializationCallbackReceiver, "MirelEngine", "ISerializationCallbackReceiver")
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)

protected:
    ~ISerializationCallbackReceiver() = default;
};

struct Vector2
{
    MIREL_VALUE_TYPE(Vector2, "MirelEngine", "Vector2")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
};
struct Vector3
{
    MIREL_VALUE_TYPE(Vector3, "MirelEngine", "Vector3")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
};
struct Vector4
{
    MIREL_VALUE_TYPE(Vector4, "MirelEngine", "Vector4")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
    MIREL_FIELD(float, w);
};
struct Quaternion
{
    MIREL_VALUE_TYPE(Quaternion, "MirelEngine", "Quaternion")
    MIREL_FIELD(float, x);
    MIREL_FIELD(float, y);
    MIREL_FIELD(float, z);
    MIREL_FIELD(float, w);
};
struct Rect
{
    MIREL_VALUE_TYPE(Rect, "MirelEngine", "Rect")
    MIREL_FIELD(float, m_XMin);
    MIREL_FIELD(float, m_YMin);
    MIREL_FIELD(float, m_Width);
    MIREL_FIELD(float, m_Height);
};
// Column-major, as the engine's matrix: m00, m10, m20, m30, m01, ...
struct Matrix4x4
{
    MIREL_VALUE_TYPE(Matrix4x4, "MirelEngine", "Matrix4x4")
    MIREL_FIELD(float, m00);
    MIREL_FIELD(float, m10);
    MIREL_FIELD(float, m20);
    MIREL_FIELD(float, m30);
    MIREL_FIELD(float, m01);
    MIREL_FIELD(float, m11);
    MIREL_FIELD(float, m21);
    MIREL_FIELD(float, m31);
    MIREL_FIELD(float, m02);
    MIREL_FIELD(float, m12);
    MIREL_FIELD(float, m22);
    MIREL_FIELD(float, m32);
    MIREL_FIELD(float, m03);
    MIREL_FIELD(float, m13);
    MIREL_FIELD(float, m23);
    MIREL_FIELD(float, m33);
};
struct Bounds
{
    MIREL_VALUE_TYPE(Bounds, "MirelEngine", "Bounds")
    MIREL_FIELD(Vector3, m_Center);
    MIREL_FIELD(Vector3, m_Extents);
};
struct Color
{
    MIREL_VALUE_TYPE(Color, "MirelEngine", "Color")
    MIREL_FIELD(float, r);
    MIREL_FIELD(float, g);
    MIREL_FIELD(float, b);
    MIREL_FIELD(float, a);
};
struct Color32
{
    MIREL_VALUE_TYPE(Color32, "MirelEngine", "Color32")
    MIREL_FIELD(uint8_t, r);
    MIREL_FIELD(uint8_t, g);
    MIREL_FIELD(uint8_t, b);
    MIREL_FIELD(uint8_t, a);
};
struct LayerMask
{
    MIREL_VALUE_TYPE(LayerMask, "MirelEngine", "LayerMask")
    MIREL_FIELD(uint32_t, m_Mask);
};

// The wrappers of native values: the first field points at the value, which the constructor makes.
// The values belong to the test process (ReleaseNativeValues), not to the collected wrappers.
class AnimationCurve final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnimationCurve, System::Object, "MirelEngine", "AnimationCurve")
    AnimationCurve();
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);
};
class Gradient final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Gradient, System::Object, "MirelEngine", "Gradient")
    Gradient();
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);
};
class RectOffset final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RectOffset, System::Object, "MirelEngine", "RectOffset")
    RectOffset();
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);
};
class GUIStyle final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIStyle, System::Object, "MirelEngine", "GUIStyle")
    GUIStyle();
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, m_AfterDeserializeCalls, Mirel::ScriptRuntime::kFieldAssembly);
    void InternalOnAfterDeserialize() { ++m_AfterDeserializeCalls; }
    MIREL_METHOD(InternalOnAfterDeserialize)
};

// Frees the native values of every wrapper made so far; their wrappers must not be used again.
void ReleaseNativeValues();

} // namespace FieldTestEngine

namespace FieldTestGame
{
using Mirel::ScriptRuntime::Ref;
namespace E = FieldTestEngine;
template <class T>
using Array = Mirel::ScriptRuntime::ManagedArray<T>;
template <class T>
using List = System::Collections::Generic::List<T>;

enum class IntMode : int32_t
{
    Idle,
    Driving,
};
enum class ByteMode : uint8_t
{
    Low,
    High,
};
enum class LongMode : int64_t
{
    Small,
    Huge = int64_t{1} << 40,
};
MIREL_ENUM(IntMode, "Game", "IntMode")
MIREL_ENUM(ByteMode, "Game", "ByteMode")
MIREL_ENUM(LongMode, "Game", "LongMode")

// What the callbacks saw, in order.
std::vector<std::string>& CallbackEvents();

// A value type nested inline.
struct Inner
{
    MIREL_VALUE_TYPE(Inner, "Game", "Inner")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(int32_t, m_A);
    MIREL_FIELD(float, m_B);
};

// A nested class that receives the read's callback; m_Untouched is not stored and keeps its
// constructor value.
class Payload final : public System::Object, public E::ISerializationCallbackReceiver
{
    MIREL_CLASS(Payload, System::Object, "Game", "Payload")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_IMPLEMENTS(E::ISerializationCallbackReceiver)
    MIREL_FIELD(int32_t, m_Value) = 0;
    MIREL_FIELD_F(int32_t, m_Untouched, Mirel::ScriptRuntime::kFieldPublic, System::NonSerializedAttribute) = 7;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)
};

// One field of every kind, in the order of the fixtures' bytes.
class AllKinds final : public E::MonoBehaviour
{
    MIREL_CLASS(AllKinds, E::MonoBehaviour, "Game", "AllKinds")
    MIREL_FIELD(bool, m_Bool);
    MIREL_FIELD(char16_t, m_Char);
    MIREL_FIELD(int8_t, m_SByte);
    MIREL_FIELD(uint8_t, m_Byte);
    MIREL_FIELD(int16_t, m_Short);
    MIREL_FIELD(uint16_t, m_UShort);
    MIREL_FIELD(int32_t, m_Int);
    MIREL_FIELD(uint32_t, m_UInt);
    MIREL_FIELD(int64_t, m_Long);
    MIREL_FIELD(uint64_t, m_ULong);
    MIREL_FIELD(float, m_Float);
    MIREL_FIELD(double, m_Double);
    MIREL_FIELD(Ref<System::String>, m_String);
    MIREL_FIELD(E::Vector3, m_Vector3);
    MIREL_FIELD(E::Vector2, m_Vector2);
    MIREL_FIELD(E::Vector4, m_Vector4);
    MIREL_FIELD(E::Rect, m_Rect);
    MIREL_FIELD(E::Quaternion, m_Quaternion);
    MIREL_FIELD(E::Matrix4x4, m_Matrix);
    MIREL_FIELD(E::Bounds, m_Bounds);
    MIREL_FIELD(E::Color, m_Color);
    MIREL_FIELD(E::Color32, m_Color32);
    MIREL_FIELD(E::LayerMask, m_Mask);
    MIREL_FIELD(IntMode, m_IntMode);
    MIREL_FIELD(ByteMode, m_ByteMode);
    MIREL_FIELD(Ref<E::AnimationCurve>, m_Curve);
    MIREL_FIELD(Ref<E::Gradient>, m_Gradient);
    MIREL_FIELD(Ref<E::RectOffset>, m_Offsets);
    MIREL_FIELD(Ref<E::GUIStyle>, m_Style);
    MIREL_FIELD(Ref<E::GameObject>, m_Target);
    MIREL_FIELD(Ref<E::Transform>, m_Transform);
    MIREL_FIELD(Inner, m_Inner);
    MIREL_FIELD(Ref<Payload>, m_Payload);
    MIREL_FIELD(int32_t, m_Last);
};

// Arrays and lists of every kind.
class AllArrays final : public E::MonoBehaviour
{
    MIREL_CLASS(AllArrays, E::MonoBehaviour, "Game", "AllArrays")
    MIREL_FIELD(Ref<Array<bool>>, m_Bools);
    MIREL_FIELD(Ref<Array<char16_t>>, m_Chars);
    MIREL_FIELD(Ref<Array<int8_t>>, m_SBytes);
    MIREL_FIELD(Ref<Array<uint8_t>>, m_Bytes);
    MIREL_FIELD(Ref<Array<int16_t>>, m_Shorts);
    MIREL_FIELD(Ref<Array<uint16_t>>, m_UShorts);
    MIREL_FIELD(Ref<Array<int32_t>>, m_Ints);
    MIREL_FIELD(Ref<Array<uint32_t>>, m_UInts);
    MIREL_FIELD(Ref<Array<int64_t>>, m_Longs);
    MIREL_FIELD(Ref<Array<uint64_t>>, m_ULongs);
    MIREL_FIELD(Ref<Array<float>>, m_Floats);
    MIREL_FIELD(Ref<Array<double>>, m_Doubles);
    MIREL_FIELD(Ref<Array<Ref<System::String>>>, m_Strings);
    MIREL_FIELD(Ref<Array<E::Vector3>>, m_Vector3s);
    MIREL_FIELD(Ref<Array<E::Vector2>>, m_Vector2s);
    MIREL_FIELD(Ref<Array<E::Vector4>>, m_Vector4s);
    MIREL_FIELD(Ref<Array<E::Rect>>, m_Rects);
    MIREL_FIELD(Ref<Array<E::Quaternion>>, m_Quaternions);
    MIREL_FIELD(Ref<Array<E::Matrix4x4>>, m_Matrices);
    MIREL_FIELD(Ref<Array<E::Bounds>>, m_Bounds);
    MIREL_FIELD(Ref<Array<E::Color>>, m_Colors);
    MIREL_FIELD(Ref<Array<E::Color32>>, m_Color32s);
    MIREL_FIELD(Ref<Array<E::LayerMask>>, m_Masks);
    MIREL_FIELD(Ref<Array<IntMode>>, m_IntModes);
    MIREL_FIELD(Ref<Array<ByteMode>>, m_ByteModes);
    MIREL_FIELD(Ref<Array<Ref<E::AnimationCurve>>>, m_Curves);
    MIREL_FIELD(Ref<Array<Ref<E::Gradient>>>, m_Gradients);
    MIREL_FIELD(Ref<Array<Ref<E::RectOffset>>>, m_Offsets);
    MIREL_FIELD(Ref<Array<Ref<E::GUIStyle>>>, m_Styles);
    MIREL_FIELD(Ref<Array<Ref<E::GameObject>>>, m_Targets);
    MIREL_FIELD(Ref<Array<Inner>>, m_Inners);
    MIREL_FIELD(Ref<Array<Ref<Payload>>>, m_Payloads);
    MIREL_FIELD(Ref<List<int32_t>>, m_IntList);
    MIREL_FIELD(Ref<List<Ref<System::String>>>, m_StringList);
    MIREL_FIELD(Ref<List<E::Vector3>>, m_Vector3List);
    MIREL_FIELD(Ref<List<Ref<E::GameObject>>>, m_TargetList);
    MIREL_FIELD(Ref<List<Inner>>, m_InnerList);
    MIREL_FIELD(Ref<List<Ref<Payload>>>, m_PayloadList);
    MIREL_FIELD(int32_t, m_Last);
};

// A list of every kind, in the order of AllArrays' arrays.
class AllLists final : public E::MonoBehaviour
{
    MIREL_CLASS(AllLists, E::MonoBehaviour, "Game", "AllLists")
    MIREL_FIELD(Ref<List<bool>>, m_Bools);
    MIREL_FIELD(Ref<List<char16_t>>, m_Chars);
    MIREL_FIELD(Ref<List<int8_t>>, m_SBytes);
    MIREL_FIELD(Ref<List<uint8_t>>, m_Bytes);
    MIREL_FIELD(Ref<List<int16_t>>, m_Shorts);
    MIREL_FIELD(Ref<List<uint16_t>>, m_UShorts);
    MIREL_FIELD(Ref<List<int32_t>>, m_Ints);
    MIREL_FIELD(Ref<List<uint32_t>>, m_UInts);
    MIREL_FIELD(Ref<List<int64_t>>, m_Longs);
    MIREL_FIELD(Ref<List<uint64_t>>, m_ULongs);
    MIREL_FIELD(Ref<List<float>>, m_Floats);
    MIREL_FIELD(Ref<List<double>>, m_Doubles);
    MIREL_FIELD(Ref<List<Ref<System::String>>>, m_Strings);
    MIREL_FIELD(Ref<List<E::Vector3>>, m_Vector3s);
    MIREL_FIELD(Ref<List<E::Vector2>>, m_Vector2s);
    MIREL_FIELD(Ref<List<E::Vector4>>, m_Vector4s);
    MIREL_FIELD(Ref<List<E::Rect>>, m_Rects);
    MIREL_FIELD(Ref<List<E::Quaternion>>, m_Quaternions);
    MIREL_FIELD(Ref<List<E::Matrix4x4>>, m_Matrices);
    MIREL_FIELD(Ref<List<E::Bounds>>, m_Bounds);
    MIREL_FIELD(Ref<List<E::Color>>, m_Colors);
    MIREL_FIELD(Ref<List<E::Color32>>, m_Color32s);
    MIREL_FIELD(Ref<List<E::LayerMask>>, m_Masks);
    MIREL_FIELD(Ref<List<IntMode>>, m_IntModes);
    MIREL_FIELD(Ref<List<ByteMode>>, m_ByteModes);
    MIREL_FIELD(Ref<List<Ref<E::AnimationCurve>>>, m_Curves);
    MIREL_FIELD(Ref<List<Ref<E::Gradient>>>, m_Gradients);
    MIREL_FIELD(Ref<List<Ref<E::RectOffset>>>, m_Offsets);
    MIREL_FIELD(Ref<List<Ref<E::GUIStyle>>>, m_Styles);
    MIREL_FIELD(Ref<List<Ref<E::GameObject>>>, m_Targets);
    MIREL_FIELD(Ref<List<Inner>>, m_Inners);
    MIREL_FIELD(Ref<List<Ref<Payload>>>, m_Payloads);
    MIREL_FIELD(int32_t, m_Last);
};

// Which fields are stored.
class SelfLinked final : public System::Object
{
    MIREL_CLASS(SelfLinked, System::Object, "Game", "SelfLinked")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<SelfLinked>, m_Next);
    MIREL_FIELD(int32_t, m_Value);
};
class FieldRules final : public E::MonoBehaviour
{
    MIREL_CLASS(FieldRules, E::MonoBehaviour, "Game", "FieldRules")
    MIREL_FIELD(int32_t, m_Public);
    MIREL_STATIC_FIELD(int32_t, s_Static);
    MIREL_FIELD_F(int32_t, m_ReadOnly, Mirel::ScriptRuntime::kFieldPublic | Mirel::ScriptRuntime::kFieldInitOnly);
    MIREL_FIELD_F(int32_t, m_NotSerialized, Mirel::ScriptRuntime::kFieldPublic, System::NonSerializedAttribute);
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::Delegate<void()>>, m_Callback);
    MIREL_MEMBER_(builder.template Field<int32_t>("Dotted.Name", offsetof(MirelSelf, m_Dotted), Mirel::ScriptRuntime::kFieldPublic))
    int32_t m_Dotted;
    MIREL_FIELD_F(int32_t, m_Private, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Kept, Mirel::ScriptRuntime::kFieldPrivate, E::SerializeField);
    MIREL_FIELD(LongMode, m_LongMode);
    MIREL_FIELD(Ref<SelfLinked>, m_Linked);
    MIREL_FIELD(Ref<Array<Ref<Array<int32_t>>>>, m_Jagged);
    MIREL_FIELD(Ref<System::Object>, m_Anything);
};
// A base class's fields come first; a class with E::SerializePrivateVariables keeps its private ones.
class RulesBase : public E::MonoBehaviour
{
    MIREL_CLASS(RulesBase, E::MonoBehaviour, "Game", "RulesBase")
    MIREL_FIELD(int32_t, m_BaseValue);
};
class PrivateKeeper final : public RulesBase
{
    MIREL_CLASS(PrivateKeeper, RulesBase, "Game", "PrivateKeeper")
    MIREL_CLASS_ATTRIBUTE(E::SerializePrivateVariables)
    MIREL_FIELD_F(int32_t, m_Hidden, Mirel::ScriptRuntime::kFieldPrivate);
};

// A generic base's fields are stored with its derived script's, resolved for the arguments; a field
// of a closed generic class is not stored, serializable or not (of the generic classes only List is).
template <class T>
class Pair : public System::Object
{
    MIREL_GENERIC_CLASS(Pair, System::Object, "Game", "Pair", T)
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(T, m_First);
};
template <class T>
class Tracked : public E::MonoBehaviour
{
    MIREL_GENERIC_CLASS(Tracked, E::MonoBehaviour, "Game", "Tracked", T)
    MIREL_FIELD(T, m_Tracked);
    MIREL_FIELD(Ref<List<T>>, m_History);
};
class TrackedCount final : public Tracked<int32_t>
{
    MIREL_CLASS(TrackedCount, Tracked<int32_t>, "Game", "TrackedCount")
    MIREL_FIELD(Ref<Pair<int32_t>>, m_Pair);
    MIREL_FIELD(int32_t, m_Own);
};

// Two classes that hold each other.
class CycleB;
class CycleA final : public System::Object
{
    MIREL_CLASS(CycleA, System::Object, "Game", "CycleA")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<CycleB>, m_B);
    MIREL_FIELD(Inner, m_Inner);
};
class CycleB final : public System::Object
{
    MIREL_CLASS(CycleB, System::Object, "Game", "CycleB")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<CycleA>, m_A);
    MIREL_FIELD(Inner, m_Inner);
};
class Cycle final : public E::MonoBehaviour
{
    MIREL_CLASS(Cycle, E::MonoBehaviour, "Game", "Cycle")
    MIREL_FIELD(Ref<CycleA>, m_A);
};

// A script that receives the callback itself, after a nested receiver and a later field.
class Receiver final : public E::MonoBehaviour, public E::ISerializationCallbackReceiver
{
    MIREL_CLASS(Receiver, E::MonoBehaviour, "Game", "Receiver")
    MIREL_IMPLEMENTS(E::ISerializationCallbackReceiver)
    MIREL_FIELD(Ref<Payload>, m_First);
    MIREL_FIELD(int32_t, m_Later) = -1;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)
    // The receiver whose fields are being read, for the payload's callback to look at.
    static inline Receiver* s_Reading = nullptr;
};

// Small layouts for the byte counts.
class ByteThenInt final : public E::MonoBehaviour
{
    MIREL_CLASS(ByteThenInt, E::MonoBehaviour, "Game", "ByteThenInt")
    MIREL_FIELD(uint8_t, m_Byte);
    MIREL_FIELD(int32_t, m_Int);
};
class SmallLayout final : public E::MonoBehaviour
{
    MIREL_CLASS(SmallLayout, E::MonoBehaviour, "Game", "SmallLayout")
    MIREL_FIELD(uint8_t, m_Byte);
    MIREL_FIELD(int16_t, m_Short);
    MIREL_FIELD(int32_t, m_Int);
};
// References at every depth the remap reaches: a field, an array, a style and a nested class.
class Linked final : public System::Object
{
    MIREL_CLASS(Linked, System::Object, "Game", "Linked")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<E::GameObject>, m_Target);
};
class LinkHolder final : public E::MonoBehaviour
{
    MIREL_CLASS(LinkHolder, E::MonoBehaviour, "Game", "LinkHolder")
    MIREL_FIELD(int32_t, m_Count);
    MIREL_FIELD(Ref<E::GameObject>, m_Target);
    MIREL_FIELD(Ref<Array<Ref<E::GameObject>>>, m_Targets);
    MIREL_FIELD(Ref<E::GUIStyle>, m_Style);
    MIREL_FIELD(Inner, m_Inner);
    MIREL_FIELD(Ref<Linked>, m_Linked);
};
// A script naming another script.
class PartnerHolder final : public E::MonoBehaviour
{
    MIREL_CLASS(PartnerHolder, E::MonoBehaviour, "Game", "PartnerHolder")
    MIREL_FIELD(Ref<LinkHolder>, m_Partner);
};
class ByteArrayHolder final : public E::MonoBehaviour
{
    MIREL_CLASS(ByteArrayHolder, E::MonoBehaviour, "Game", "ByteArrayHolder")
    MIREL_FIELD(Ref<Array<uint8_t>>, m_Bytes);
    MIREL_FIELD(Ref<List<int32_t>>, m_List);
};

// An engine class whose name is longer than any fixed buffer would take, and a script that
// references it.
class LongNamedAsset final : public E::Object
{
    MIREL_CLASS(LongNamedAsset, E::Object, "Game",
                "AnAssetClassWhoseNameRunsOnAndOnPastEveryFixedBufferThatAReferencesTypeNameMightHaveBeenComposedIn"
                "ForTheSakeOfTheTreeTest")
};
class LongNameHolder final : public E::MonoBehaviour
{
    MIREL_CLASS(LongNameHolder, E::MonoBehaviour, "Game", "LongNameHolder")
    MIREL_FIELD(Ref<LongNamedAsset>, m_Asset);
};

// A script of the name under which a former field name is registered.
class GUISkin final : public E::MonoBehaviour
{
    MIREL_CLASS(GUISkin, E::MonoBehaviour, "Game", "GUISkin")
    MIREL_FIELD(int32_t, m_CustomStyles) = -1;
};

// A script after edits (m_Count and m_Ratio retyped, m_Speed and m_Label swapped, m_Added added,
// m_Weights' elements retyped, a field removed), for data written by its earlier form.
class EditedScript final : public E::MonoBehaviour
{
    MIREL_CLASS(EditedScript, E::MonoBehaviour, "Game", "EditedScript")
    MIREL_FIELD(int32_t, m_Count);
    MIREL_FIELD(float, m_Speed);
    MIREL_FIELD(Ref<System::String>, m_Label);
    MIREL_FIELD(E::Vector3, m_Offset);
    MIREL_FIELD(Ref<Array<float>>, m_Weights);
    MIREL_FIELD(double, m_Ratio) = 0.5;
    MIREL_FIELD(int32_t, m_Added) = 42;
};

// Fifty plain fields, the benchmark's script.
class FiftyFields final : public E::MonoBehaviour
{
    MIREL_CLASS(FiftyFields, E::MonoBehaviour, "Game", "FiftyFields")
#define MIREL_FIFTY_FIELDS(X)                                                                                \
    X(int32_t, i0) X(int32_t, i1) X(int32_t, i2) X(int32_t, i3) X(int32_t, i4) X(int32_t, i5) X(int32_t, i6) \
    X(int32_t, i7) X(int32_t, i8) X(int32_t, i9) X(float, f0) X(float, f1) X(float, f2) X(float, f3)         \
    X(float, f4) X(float, f5) X(float, f6) X(float, f7) X(float, f8) X(float, f9) X(uint8_t, b0)             \
    X(uint8_t, b1) X(uint8_t, b2) X(uint8_t, b3) X(uint8_t, b4) X(int16_t, s0) X(int16_t, s1)                \
    X(int16_t, s2) X(int16_t, s3) X(int16_t, s4) X(int64_t, l0) X(int64_t, l1) X(int64_t, l2)               \
    X(int64_t, l3) X(int64_t, l4) X(double, d0) X(double, d1) X(double, d2) X(double, d3) X(double, d4)      \
    X(E::Vector3, v0) X(E::Vector3, v1) X(E::Vector3, v2) X(E::Vector3, v3) X(E::Vector3, v4) X(E::Quaternion, q0)             \
    X(E::Quaternion, q1) X(E::Color, c0) X(E::Color, c1) X(Ref<System::String>, name)
#define MIREL_FIFTY_FIELD(Type, name) MIREL_FIELD(Type, name);
    MIREL_FIFTY_FIELDS(MIREL_FIFTY_FIELD)
#undef MIREL_FIFTY_FIELD
};

// AllKinds' stored fields with every value set (the references to the two ids), aligned as written,
// in either byte order.
StoredBytes AllKindsBytes(InstanceID target, InstanceID transform, bool bigEndian = false);

void RegisterFieldTestGame(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace FieldTestGame

// Starts, once per process, what the script field tests run over: the engine classes, the script
// runtime over a managed folder naming the two assemblies, a started script manager in its slot,
// and a GUI module that reports the test assembly's style class. Main thread.
void StartScriptFieldTestRuntime();
