#include "runtime/TextTemplate.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

TEST(TextTemplate, FillsEachPlaceholderOnceFromLeftToRight) {
  const struct {
    const char* Name;
    const char* Template;
    TTemplateValues Values;
    std::optional<std::string> Expected; // none: refused as a fault of the program
  } cases[] = {
      {"no placeholder", "var a = {b: 1};\r\n", {}, "var a = {b: 1};\r\n"},
      {"repeated", "{{ID}}.x = {{ID}};", {{"ID", "g1"}}, "g1.x = g1;"},
      {"adjacent", "{{A}}{{B_2}}{{A}}", {{"A", "1"}, {"B_2", "2"}}, "121"},
      {"value holding placeholders", "<{{A}}>", {{"A", "{{A}}{{B}} }}"}}, "<{{A}}{{B}} }}>"},
      {"empty value", "  {{CALL}}\r\n", {{"CALL", ""}}, "  \r\n"},
      {"single braces kept", "{ {A} }", {}, "{ {A} }"},
      {"unknown name", "{{A}} {{B}}", {{"A", "1"}}, std::nullopt},
      {"value with no placeholder", "{{A}}", {{"A", "1"}, {"B", "2"}}, std::nullopt},
      {"name given twice", "{{A}}", {{"A", "1"}, {"A", "2"}}, std::nullopt},
      {"unclosed", "a {{A", {{"A", "1"}}, std::nullopt},
      {"empty name", "{{}}", {}, std::nullopt},
      {"not a name", "{{ a: 1 }}", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.Expected)
      EXPECT_EQ(FillTemplate(c.Template, c.Values), *c.Expected) << c.Name;
    else
      EXPECT_THROW(FillTemplate(c.Template, c.Values), std::logic_error) << c.Name;
  }
}

} // namespace
