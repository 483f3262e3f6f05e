# The browser page: the game as paddledunk.js + .wasm, its assets packed into paddledunk.data,
# linked into ${CMAKE_BINARY_DIR}/out; scripts/web/make-site.mjs then makes the served folder
# ${CMAKE_BINARY_DIR}/site of them and the page around them (src/platform/web): content-named
# game files, build.json naming them, the service worker, and compressed copies.
set(WEB_OUT_DIR ${CMAKE_BINARY_DIR}/out)
set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)

# The art bake's repacker runs at build time under node, on the real files (node's fetch cannot
# read the .wasm from a path, so it is compiled synchronously from the file).
if(TARGET png_repack)
  target_link_options(png_repack PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0)
endif()

find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)

# The baked assets, split: what the menu needs is packed by the linker into paddledunk.data,
# fetched before the game starts; what only the match uses (src/platform/web/later-files.txt)
# goes into paddledunk.later.data, which the page fetches after the menu's first frame.
set(WEB_FIRST_ASSETS ${CMAKE_BINARY_DIR}/first-assets)
set(WEB_LATER_DATA ${WEB_OUT_DIR}/paddledunk.later.data)
add_custom_command(OUTPUT ${WEB_LATER_DATA}
                   COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/web/split-assets.mjs
                           ${PADDLEDUNK_ASSET_DIR} ${WEB_PAGE_DIR}/later-files.txt
                           ${WEB_FIRST_ASSETS} ${WEB_LATER_DATA}
                   DEPENDS ${ASSET_OUTPUTS} ${ART_OUTPUTS} ${SOUND_OUTPUTS}
                           ${WEB_PAGE_DIR}/later-files.txt
                           ${CMAKE_SOURCE_DIR}/scripts/web/split-assets.mjs VERBATIM)
add_custom_target(paddledunk_split DEPENDS ${WEB_LATER_DATA})
add_dependencies(paddledunk_split paddledunk_assets)

set_target_properties(paddledunk PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT_DIR})
target_link_options(paddledunk PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=[FS,addRunDependency,removeRunDependency] -lidbfs.js
  # The scores service is reached with the browser's fetch.
  -sFETCH=1
  # This Emscripten's socket emulation (pulled in by the full file system) forgets to link these.
  -sEXPORTED_FUNCTIONS=[_main,_htons,_ntohs]
  # SDL's audio calls these from its inline JavaScript; autoResumeAudioContext starts the sound
  # on the first touch, click or key, as browsers require. (A file: make would eat the '$'.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_PAGE_DIR}/library-funcs.json
  "SHELL:--pre-js ${WEB_PAGE_DIR}/pre.js"
  "SHELL:--preload-file ${WEB_FIRST_ASSETS}@/assets")
set_property(TARGET paddledunk APPEND PROPERTY LINK_DEPENDS ${WEB_PAGE_DIR}/pre.js
                                                         ${WEB_PAGE_DIR}/library-funcs.json)
# The assets are packed at link time, so a newly baked picture or clip links the page again.
add_dependencies(paddledunk paddledunk_split)
set_property(TARGET paddledunk APPEND PROPERTY LINK_DEPENDS ${WEB_LATER_DATA})

# The home-screen icons, baked from their SVGs like the other art: the plain one, and one for
# launchers that cut icons to a shape of their own.
set(WEB_ICONS)
foreach(icon icon:192 icon:512 icon-maskable:512)
  string(REPLACE ":" ";" fields ${icon})
  list(GET fields 0 name)
  list(GET fields 1 size)
  set(out ${WEB_OUT_DIR}/${name}-${size}.png)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_OUT_DIR}
                     COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
                             --output=${out} ${WEB_PAGE_DIR}/${name}.svg
                     COMMAND ${ART_OPTIPNG} ${out}
                     DEPENDS ${WEB_PAGE_DIR}/${name}.svg VERBATIM)
  list(APPEND WEB_ICONS ${out})
endforeach()
add_custom_command(OUTPUT ${WEB_SITE_DIR}/build.json
                   COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/web/make-site.mjs
                           ${WEB_OUT_DIR} ${WEB_PAGE_DIR} ${WEB_SITE_DIR}
                   DEPENDS paddledunk ${WEB_ICONS} ${WEB_LATER_DATA}
                           ${CMAKE_SOURCE_DIR}/scripts/web/make-site.mjs
                           ${WEB_PAGE_DIR}/index.html ${WEB_PAGE_DIR}/sw.js
                           ${WEB_PAGE_DIR}/manifest.webmanifest VERBATIM)
add_custom_target(paddledunk_page ALL DEPENDS ${WEB_SITE_DIR}/build.json)
