#include "runtime/EmbeddedAsset.h"

#include "runtime/StrUtils.h"

std::optional<std::string_view> FindEmbeddedAsset(const std::vector<TEmbeddedAsset>& AAssets,
                                                  std::string_view AName) {
  for (const TEmbeddedAsset& asset : AAssets)
    if (SameText(asset.Name, AName))
      return asset.Data;
  return std::nullopt;
}
