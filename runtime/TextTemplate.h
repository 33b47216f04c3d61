#pragma once

// Filling a text template: a text with placeholders "{{NAME}}" (capital letters, digits and
// underscores), each replaced by the value given for its name.  The template is read once from
// left to right and values are inserted as they are, never read again for placeholders, so a
// value may hold any text.  Templates are part of the program: a "{{" that does not open a
// placeholder, a placeholder with no value, a name given twice and a value no placeholder uses
// are faults of the program and raise std::logic_error.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TTemplateValues = std::vector<std::pair<std::string_view, std::string>>;

std::string FillTemplate(std::string_view ATemplate, const TTemplateValues& AValues);
