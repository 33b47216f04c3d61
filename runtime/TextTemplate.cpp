#include "runtime/TextTemplate.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool IsNameChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

} // namespace

std::string FillTemplate(std::string_view ATemplate, const TTemplateValues& AValues) {
  for (auto value = AValues.begin(); value != AValues.end(); ++value)
    if (std::any_of(AValues.begin(), value,
                    [&](const auto& earlier) { return earlier.first == value->first; }))
      throw std::logic_error("Template value given twice: " + std::string(value->first));
  std::vector<bool> used(AValues.size(), false);
  std::string text;
  text.reserve(ATemplate.size());
  size_t pos = 0;
  for (size_t open = ATemplate.find("{{"); open != std::string_view::npos;
       open = ATemplate.find("{{", pos)) {
    const size_t close = ATemplate.find("}}", open + 2);
    const std::string_view name = close == std::string_view::npos
                                      ? std::string_view()
                                      : ATemplate.substr(open + 2, close - open - 2);
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameChar))
      throw std::logic_error("Template text holds \"{{\" that opens no placeholder at " +
                             std::to_string(open));
    const auto value = std::find_if(AValues.begin(), AValues.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (value == AValues.end())
      throw std::logic_error("Template placeholder without a value: " + std::string(name));
    used[value - AValues.begin()] = true;
    text.append(ATemplate.substr(pos, open - pos)).append(value->second);
    pos = close + 2;
  }
  text.append(ATemplate.substr(pos));
  if (const auto unused = std::find(used.begin(), used.end(), false); unused != used.end())
    throw std::logic_error("Template value without a placeholder: " +
                           std::string(AValues[unused - used.begin()].first));
  return text;
}
