#pragma once

// The internal calls of MirelEngine.AssetBundleCreateRequest (the bundle a load from a stream
// produced, and the switch of its compatibility checks; Runtime/Loading/
// AssetBundleLoadFromAsyncOperation) and of MirelEngine.AssetBundleRequest (the results of a load
// of assets out of a bundle, Runtime/Loading/AssetBundleLoadAssetOperation).
void RegisterAssetBundleBindings();
