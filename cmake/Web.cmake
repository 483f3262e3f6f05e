# The browser page: the game as paddledunk.js + .wasm, its assets packed into paddledunk.data,
# and the page around it (src/platform/web), all in ${CMAKE_BINARY_DIR}/site, which any static
# web server can serve as it is (no special headers: the build uses no threads).
set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)

# The art bake's repacker runs at build time under node, on the real files (node's fetch cannot
# read the .wasm from a path, so it is compiled synchronously from the file).
if(TARGET png_repack)
  target_link_options(png_repack PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0)
endif()

set_target_properties(paddledunk PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE_DIR})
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
  "SHELL:--preload-file ${PADDLEDUNK_ASSET_DIR}@/assets")
set_property(TARGET paddledunk APPEND PROPERTY LINK_DEPENDS ${WEB_PAGE_DIR}/pre.js
                                                         ${WEB_PAGE_DIR}/library-funcs.json)

# The page, its manifest and the home-screen icon, baked from its SVG like the other art.
set(WEB_OUTPUTS)
foreach(file index.html manifest.webmanifest)
  add_custom_command(OUTPUT ${WEB_SITE_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_DIR}/${file} ${WEB_SITE_DIR}/${file}
                     DEPENDS ${WEB_PAGE_DIR}/${file} VERBATIM)
  list(APPEND WEB_OUTPUTS ${WEB_SITE_DIR}/${file})
endforeach()
foreach(size 192 512)
  set(out ${WEB_SITE_DIR}/icon-${size}.png)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE_DIR}
                     COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
                             --output=${out} ${WEB_PAGE_DIR}/icon.svg
                     DEPENDS ${WEB_PAGE_DIR}/icon.svg VERBATIM)
  list(APPEND WEB_OUTPUTS ${out})
endforeach()
add_custom_target(paddledunk_page ALL DEPENDS ${WEB_OUTPUTS})
