#pragma once

#include "Platform/Net/BitStream.h"
#include "Platform/Net/LightweightDatabase.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The master-server client: a host announces its game as a row of the master server's table named
// after the game type and keeps the row current (at most every update-rate seconds, and never twice
// within two seconds); a client asks for the table and turns the reply into host records. A host
// talks to the master server over the network manager's peer; a client over a peer of this
// manager's own, which closes after 20 seconds without a query. Results reach scripts as messages
// broadcast to every game object. Lives in global manager slot 14. Main thread.

namespace Mirel::Net
{
class Peer;
struct Packet;
} // namespace Mirel::Net

// One host of the list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)

public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr double kRegistrationSpacingSeconds = 2.0;
    static constexpr double kIdleQueryCloseSeconds = 20.0;
    static constexpr int kDefaultUpdateRate = 10;
    static constexpr int kHostCellCount = 8;
    // The master server's host when no address was set: the deployment's own names go here. These
    // never resolve, so nothing leaves the machine until a deployment names its hosts.
    static constexpr const char* kDefaultHost = "masterserver.mirel.invalid";
    static constexpr const char* kAlternativeHost = "masterserver2.mirel.invalid";

    explicit MasterServerInterface(MemoryLabel label);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    // The application-quit hook and the per-frame network update.
    void ManagerHookA() override;
    void ManagerHookB() override;
    void NetworkOnApplicationQuit() { ManagerHookA(); }
    void NetworkUpdate() { ManagerHookB(); }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void RequeryHostList() { QueryHostList(std::string(m_GameType)); }
    void CloseQueryConnection();
    void HandleMasterServerPacket(Mirel::Net::Packet& packet);
    bool UpdateHostCells();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    const Mirel::Net::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const Mirel::Net::SystemAddress& address) { m_MasterServerAddress = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool IsDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_RegistrationPending; }
    bool IsQueryPending() const { return m_QueryPending; }
    int GetRowIdentifier() const { return m_RowIdentifier; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const std::vector<Mirel::Net::DatabaseCellUpdate>& GetHostCells() const { return m_HostCells; }
    Mirel::Net::Peer* GetPeer() { return m_Peer.get(); }
    // The address the own peer binds (empty: any).
    void SetQueryBindAddress(const std::string& address) { m_QueryBindAddress = address; }

private:
    void DetachPlugins();
    void Register(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void ResolveMasterServer();
    bool ConnectHost();
    void SendRow();
    void ReadHostList(Mirel::Net::Packet& packet);
    void Redirect(Mirel::Net::Packet& packet);

    std::unique_ptr<Mirel::Net::Peer> m_Peer;
    Mirel::Net::LightweightDatabaseClient m_QueryPlugin;
    std::unique_ptr<Mirel::Net::LightweightDatabaseClient> m_HostPlugin;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowIdentifier = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    Mirel::Net::SystemAddress m_MasterServerAddress;
    uint8_t m_ProtocolVersion[3] = {2, 0, 0};
    int m_UpdateRate = kDefaultUpdateRate;
    std::vector<Mirel::Net::DatabaseCellUpdate> m_HostCells;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    std::string m_QueryBindAddress;
};

// The manager of global slot 14, or null.
MasterServerInterface* GetMasterServerInterfacePtr();
MasterServerInterface& GetMasterServerInterface();
