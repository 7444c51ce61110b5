#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Network/NetworkView.h"

#include <cstdint>

// MirelEngine.BitStream: the stream a script's "OnSerializeNetworkView" receives. One call per
// value either appends the variable to the outgoing update (writing) or overwrites it from the
// incoming one (reading), so the same script code serves both directions. The engine attaches the
// native packer to m_Ptr for the callback only; without it every member raises
// NullReferenceException "CHECK_PTR". Reading past the incoming data raises nothing: the variable
// gets zero (or, for a view sent as changes, its previous value). Main thread.
namespace MirelEngine
{

class BitStream final : public System::Object
{
    MIREL_CLASS(BitStream, System::Object, "MirelEngine", "BitStream")

    static constexpr float kDefaultMaxDelta = 0.00001F;

    bool get_isReading() { return s_GetIsReading(this) != 0; }
    bool get_isWriting() { return s_GetIsWriting(this) != 0; }

    // One bit.
    void BitStreamSerializeBool(bool& value)
    {
        int32_t bit = value ? 1 : 0;
        s_Serializeb(this, &bit);
        value = bit != 0;
    }
    // The low 8 bits of the character; reading replaces only those.
    void BitStreamSerializeChar(char16_t& value) { s_Serializec(this, reinterpret_cast<uint16_t*>(&value)); }
    void BitStreamSerializeShort(int16_t& value) { s_Serializes(this, &value); }
    void BitStreamSerializeInt(int32_t& value) { s_Serializei(this, &value); }
    // A change of maxDelta or less counts as none when the view is sent as changes.
    void BitStreamSerializeFloat(float& value, float maxDelta) { s_Serializef(this, &value, maxDelta); }
    void BitStreamSerializeFloat(float& value) { BitStreamSerializeFloat(value, kDefaultMaxDelta); }
    void BitStreamSerializeQuaternion(Quaternion& value, float maxDelta)
    {
        s_Serializeq(this, BindingOf<Mirel::ScriptRuntime::BindingQuaternion>(value), maxDelta);
    }
    void BitStreamSerializeQuaternion(Quaternion& value) { BitStreamSerializeQuaternion(value, kDefaultMaxDelta); }
    void BitStreamSerializeVector3(Vector3& value, float maxDelta)
    {
        s_Serializev(this, BindingOf<Mirel::ScriptRuntime::BindingVector3>(value), maxDelta);
    }
    void BitStreamSerializeVector3(Vector3& value) { BitStreamSerializeVector3(value, kDefaultMaxDelta); }
    // The player index as an int.
    void BitStreamSerializePlayer(NetworkPlayer& value)
    {
        int32_t index = value.index;
        s_Serializei(this, &index);
        value.index = index;
    }
    void BitStreamSerializeViewID(NetworkViewID& value) { s_Serializen(this, NetworkViewID::Binding(value)); }
    // UTF-8 on the stream; reading replaces the string with a new one, writing leaves it alone.
    void BitStreamSerializeString(Ref<System::String>& value)
    {
        System::String* text = value.Get();
        s_Serialize(this, &text);
        value = Ref<System::String>(text);
    }

    // Null while no packer is attached.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_GetIsReading, int32_t(O*), "MirelEngine.BitStream::get_isReading()");
    MIREL_BOUND_MEMBER(s_GetIsWriting, int32_t(O*), "MirelEngine.BitStream::get_isWriting()");
    MIREL_BOUND_MEMBER(s_Serializeb, void(O*, int32_t*), "MirelEngine.BitStream::Serializeb(System.Int32&)");
    MIREL_BOUND_MEMBER(s_Serializec, void(O*, uint16_t*), "MirelEngine.BitStream::Serializec(System.Char&)");
    MIREL_BOUND_MEMBER(s_Serializes, void(O*, int16_t*), "MirelEngine.BitStream::Serializes(System.Int16&)");
    MIREL_BOUND_MEMBER(s_Serializei, void(O*, int32_t*), "MirelEngine.BitStream::Serializei(System.Int32&)");
    MIREL_BOUND_MEMBER(s_Serializef, void(O*, float*, float),
                       "MirelEngine.BitStream::Serializef(System.Single&,System.Single)");
    MIREL_BOUND_MEMBER(s_Serializeq, void(O*, Mirel::ScriptRuntime::BindingQuaternion*, float),
                       "MirelEngine.BitStream::INTERNAL_CALL_Serializeq(MirelEngine.BitStream,MirelEngine.Quaternion&,"
                       "System.Single)");
    MIREL_BOUND_MEMBER(s_Serializev, void(O*, Mirel::ScriptRuntime::BindingVector3*, float),
                       "MirelEngine.BitStream::INTERNAL_CALL_Serializev(MirelEngine.BitStream,MirelEngine.Vector3&,"
                       "System.Single)");
    MIREL_BOUND_MEMBER(s_Serializen, void(O*, Mirel::ScriptRuntime::BindingNetworkViewID*),
                       "MirelEngine.BitStream::INTERNAL_CALL_Serializen(MirelEngine.BitStream,MirelEngine.NetworkViewID&)");
    MIREL_BOUND_MEMBER(s_Serialize, void(O*, System::String**), "MirelEngine.BitStream::Serialize(System.String&)");
};

} // namespace MirelEngine
