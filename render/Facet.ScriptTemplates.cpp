#include "render/Facet.ScriptTemplates.h"

#include <stdexcept>
#include <string>

std::string_view ScriptTemplate(std::string_view AFileName) {
  if (const auto text = FindEmbeddedAsset(ScriptTemplates(), AFileName))
    return *text;
  throw std::logic_error("No script template " + std::string(AFileName));
}
