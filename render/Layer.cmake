# The page scripts of the page layer are text templates (render/assets/) compiled into the
# program by vozmira_embed_files (cmake/EmbedFiles.cmake); the controls fill their placeholders.
set(_templates ${CMAKE_CURRENT_LIST_DIR}/assets)
vozmira_embed_files(LAYER_SOURCES
                    SOURCE ${CMAKE_BINARY_DIR}/generated/render/Facet.ScriptTemplates.Data.cpp
                    HEADER render/Facet.ScriptTemplates.h FUNCTION ScriptTemplates
                    FILES "dbgrid.html.tmpl=${_templates}/dbgrid.html.tmpl"
                          "dbgrid-multiselect.js.tmpl=${_templates}/dbgrid-multiselect.js.tmpl"
                          "dbgrid-reselect.js.tmpl=${_templates}/dbgrid-reselect.js.tmpl")
