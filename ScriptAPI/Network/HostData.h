#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"

#include <cstdint>

// MirelEngine.HostData: the master server's record of one game host, with a read and a write
// accessor per field. Nothing in the engine makes, fills or reads one; the master server's list
// does. Its address list is a reference, so the record cannot cross into native code as a plain
// record. Main thread.
namespace MirelEngine
{

class HostData final : public System::Object
{
    MIREL_CLASS(HostData, System::Object, "MirelEngine", "HostData")
    using Text = Ref<System::String>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    bool get_useNat() const { return m_Nat; }
    void set_useNat(bool value) { m_Nat = value; }
    Text get_gameType() const { return m_GameType; }
    void set_gameType(Text value) { m_GameType = value; }
    Text get_gameName() const { return m_GameName; }
    void set_gameName(Text value) { m_GameName = value; }
    int32_t get_connectedPlayers() const { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() const { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    Ref<TextArray> get_ip() const { return m_IP; }
    void set_ip(Ref<TextArray> value) { m_IP = value; }
    int32_t get_port() const { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    bool get_passwordProtected() const { return m_PasswordProtected; }
    void set_passwordProtected(bool value) { m_PasswordProtected = value; }
    Text get_comment() const { return m_Comment; }
    void set_comment(Text value) { m_Comment = value; }
    Text get_guid() const { return m_GUID; }
    void set_guid(Text value) { m_GUID = value; }

    // Raises MarshalDirectiveException "Cannot marshal field 'm_IP' of type 'HostData'." either
    // way.
    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);

    MIREL_FIELD_F(bool, m_Nat, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Text, m_GameType, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Text, m_GameName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_ConnectedPlayers, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_PlayerLimit, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<TextArray>, m_IP, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Port, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, m_PasswordProtected, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Text, m_Comment, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Text, m_GUID, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace MirelEngine
