# Run-time assets: scene files and settings are copied, art and sounds are baked from sources
# (cmake/ArtBake.cmake, cmake/SoundBake.cmake), fonts come from the system's DejaVu package.
file(GLOB_RECURSE SCENE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scenes/*.json)
set(ASSET_OUTPUTS)
foreach(src ${SCENE_SOURCES} ${CMAKE_SOURCE_DIR}/assets/settings.json)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${src})
  set(out ${PADDLEDUNK_ASSET_DIR}/${rel})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src}
                     COMMENT "asset ${rel}" VERBATIM)
  list(APPEND ASSET_OUTPUTS ${out})
endforeach()

set(DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  set(out ${PADDLEDUNK_ASSET_DIR}/fonts/${font})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${DEJAVU_DIR}/${font} ${out}
                     DEPENDS ${DEJAVU_DIR}/${font} VERBATIM)
  list(APPEND ASSET_OUTPUTS ${out})
endforeach()

include(${CMAKE_SOURCE_DIR}/cmake/ArtBake.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/cmake/SoundBake.cmake OPTIONAL)

add_custom_target(paddledunk_assets ALL DEPENDS ${ASSET_OUTPUTS} ${ART_OUTPUTS} ${SOUND_OUTPUTS})
