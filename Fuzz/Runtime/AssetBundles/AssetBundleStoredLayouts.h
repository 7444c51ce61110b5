#pragma once

// The older stored layouts of the bundle object (versions 1 and 2), named like the real class so
// that their type trees carry its name: what bundles built by earlier versions hold.
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

#include <map>

namespace stored
{
// Written out rather than through the class macros: this header is included by several programs.
class AssetBundle : public NamedObject
{
public:
    using Super = NamedObject;
    static const char* GetClassStringStatic() { return "AssetBundle"; }
    ClassID GetDynamicClassID() const override { return 142; }
    void TransferWrite(BinaryWriteTransfer& transfer) override { Root(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { Root(transfer); }
    void TransferRemapPPtr(InstanceIdRemapTransfer& transfer) override { Root(transfer); }
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override { Root(transfer); }
    void TransferReadSwapped(SwappedBinaryReadTransfer& transfer) override { Root(transfer); }
    void TransferSafeRead(TypeTreeConvertingRead& transfer) override { Root(transfer); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    explicit AssetBundle(MemoryLabel label) : NamedObject(label) {}

    // 1: "m_Container" maps names to plain references and "m_MainAsset" is one; 2: the current
    // fields without "m_RuntimeCompatibility".
    int version = 1;
    std::multimap<core::string, PPtr<Object>> oldContainer;
    PPtr<Object> oldMainAsset;
    dynamic_array<PPtr<Object>> preloadTable{kMemDynamicArray};
    std::multimap<core::string, AssetInfo> container;
    AssetInfo mainAsset;
    core::string bundleName;
    std::vector<core::string> dependencies;
    bool isStreamedScene = false;

private:
    template <class TransferFunction>
    void Root(TransferFunction& transfer)
    {
        TransferClassRoot(*this, GetClassStringStatic(), transfer);
    }
};

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(version);
    if (version == 1)
    {
        transfer.Transfer(oldContainer, "m_Container");
        transfer.Transfer(oldMainAsset, "m_MainAsset");
        return;
    }
    transfer.Transfer(preloadTable, "m_PreloadTable");
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    transfer.Transfer(bundleName, "m_AssetBundleName");
    transfer.Transfer(dependencies, "m_Dependencies");
    transfer.Transfer(isStreamedScene, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}
} // namespace stored
