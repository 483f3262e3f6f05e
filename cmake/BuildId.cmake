# Writes OUT, a source that gives the build id: SHA-256 over everything that decides how a round
# plays out — the game's sources, the scene files, the settings the simulation reads, and the
# version of the physics library (EXTRA). Two builds that could replay a round differently never
# share an id. The file is rewritten only when the id changes.
file(GLOB_RECURSE inputs RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/assets/scenes/*.json)
list(SORT inputs)
set(digest "${EXTRA}\n")
foreach(rel ${inputs})
  file(SHA256 ${SOURCE_DIR}/${rel} h)
  string(APPEND digest "${rel} ${h}\n")
endforeach()
# Of the settings, only what the engine's physics and the boot read: links and ad ids may change
# without changing a round.
file(READ ${SOURCE_DIR}/assets/settings.json settings)
string(JSON physics ERROR_VARIABLE no_physics GET "${settings}" physics)
string(JSON first ERROR_VARIABLE no_first GET "${settings}" firstScene)
string(APPEND digest "physics ${physics}\nfirstScene ${first}\n")
string(SHA256 id "${digest}")
set(text "// Made by cmake/BuildId.cmake.\nnamespace pd {\nconst char* GameBuildId() {\n    return \"${id}\";\n}\n}  // namespace pd\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
