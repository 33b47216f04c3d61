#pragma once

// Files compiled into the program (cmake/EmbedFiles.cmake generates the table of a layer's
// files): each by the name it is asked for, with its bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TEmbeddedAsset {
  std::string Name;
  std::string_view Data;
};

// The bytes of the file with that name in the table (compared without case); nullopt when none.
std::optional<std::string_view> FindEmbeddedAsset(const std::vector<TEmbeddedAsset>& AAssets,
                                                  std::string_view AName);
