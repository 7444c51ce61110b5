#pragma once

#include "Platform/Net/Peer.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Network managers of one test on 127.0.0.1: a server on a port the system chose and clients that
// connect to it, all serviced once per frame by RunUntil, which stops after its frames or ten
// seconds. The managers are destroyed with the set.
class NetworkPeers
{
public:
    NetworkPeers() = default;
    ~NetworkPeers() { Clear(); }
    NetworkPeers(const NetworkPeers&) = delete;
    NetworkPeers& operator=(const NetworkPeers&) = delete;

    NetworkManager& AddServer(const std::string& password = std::string())
    {
        NetworkManager& server = Make();
        if (server.InitializeServer(8, 0, "127.0.0.1", password))
            m_Port = server.GetPeer()->GetBoundAddress().port;
        m_Server = &server;
        return server;
    }

    // With a time-out, a silent server counts as lost after that many milliseconds.
    NetworkManager& AddClient(const std::string& password = std::string(), uint32_t timeoutMs = 0)
    {
        NetworkManager& client = Make();
        if (timeoutMs != 0)
            client.GetPeer()->SetTimeoutTime(timeoutMs);
        client.Connect("127.0.0.1", m_Port, password);
        return client;
    }

    // A manager that has not started: the test starts it its own way.
    NetworkManager& AddIdle() { return Make(); }

    // A client of a server elsewhere (another process) on 127.0.0.1.
    NetworkManager& AddClientTo(uint16_t port)
    {
        m_Port = port;
        return AddClient();
    }

    void Frame()
    {
        for (NetworkManager* manager : m_Managers)
            manager->NetworkUpdate();
    }

    template <class Predicate>
    bool RunUntil(Predicate done, int frames = 20000)
    {
        const uint64_t deadline = Mirel::Net::Peer::GetTimeMs() + 10000;
        for (int frame = 0; frame < frames && Mirel::Net::Peer::GetTimeMs() < deadline; ++frame)
        {
            Frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    void Clear()
    {
        for (NetworkManager* manager : m_Managers)
            DestroySingleObject(manager);
        m_Managers.clear();
        m_Server = nullptr;
    }

    uint16_t GetServerPort() const { return m_Port; }
    // The last server AddServer made, or null.
    NetworkManager* GetServer() const { return m_Server; }

private:
    NetworkManager& Make()
    {
        auto* manager = static_cast<NetworkManager*>(
            ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetToDefaults();
        m_Managers.push_back(manager);
        return *manager;
    }

    std::vector<NetworkManager*> m_Managers;
    NetworkManager* m_Server = nullptr;
    uint16_t m_Port = 0;
};
