#pragma once

// The page scripts compiled into the page layer (render/assets/): text templates whose
// placeholders a control fills with FillTemplate (runtime/TextTemplate.h).  Each template is
// whole lines, each ending in CR LF, the line break of the HTML a page gets.

#include "runtime/EmbeddedAsset.h"

#include <string_view>
#include <vector>

// Every script template, by its file name.
const std::vector<TEmbeddedAsset>& ScriptTemplates();
// The text of the template with that file name; std::logic_error when there is none.
std::string_view ScriptTemplate(std::string_view AFileName);
