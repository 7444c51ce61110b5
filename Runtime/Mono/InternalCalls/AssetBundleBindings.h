#pragma once

// The internal calls of MirelEngine.AssetBundleRequest: the results of a load of assets out of a
// bundle (Runtime/Loading/AssetBundleLoadAssetOperation).
void RegisterAssetBundleBindings();
