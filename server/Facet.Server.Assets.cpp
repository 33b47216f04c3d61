#include "server/Facet.Server.Assets.h"

std::optional<std::string_view> EmbeddedAsset(std::string_view AFileName) {
  return FindEmbeddedAsset(EmbeddedAssets(), AFileName);
}
