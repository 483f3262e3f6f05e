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

# The game's texts are Latin: the fonts ship cut down to Latin-1 and common punctuation, which
# takes them from 1.5 MB to a tenth of that. Without fonttools the whole fonts are copied.
set(DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
find_program(PYFTSUBSET pyftsubset)
set(FONT_GLYPHS "U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201D,U+2022,U+2026,U+20AC,U+2190-2193,U+2605,U+2713,U+00D7")
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  set(out ${PADDLEDUNK_ASSET_DIR}/fonts/${font})
  if(PYFTSUBSET)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PADDLEDUNK_ASSET_DIR}/fonts
                       COMMAND ${PYFTSUBSET} ${DEJAVU_DIR}/${font} --unicodes=${FONT_GLYPHS}
                               --layout-features=kern,liga --output-file=${out}
                       DEPENDS ${DEJAVU_DIR}/${font} COMMENT "font ${font} (Latin subset)" VERBATIM)
  else()
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${DEJAVU_DIR}/${font} ${out}
                       DEPENDS ${DEJAVU_DIR}/${font} VERBATIM)
  endif()
  list(APPEND ASSET_OUTPUTS ${out})
endforeach()

include(${CMAKE_SOURCE_DIR}/cmake/ArtBake.cmake OPTIONAL)
include(${CMAKE_SOURCE_DIR}/cmake/SoundBake.cmake OPTIONAL)

add_custom_target(paddledunk_assets ALL DEPENDS ${ASSET_OUTPUTS} ${ART_OUTPUTS} ${SOUND_OUTPUTS})

# What an older tree baked and this one no longer makes (a drawing or a clip removed, a clip now
# in another format) would still ship from a reused build folder, and count in its size.
file(GLOB_RECURSE BAKED_ON_DISK ${PADDLEDUNK_ASSET_DIR}/sprites/* ${PADDLEDUNK_ASSET_DIR}/sounds/*)
foreach(file ${BAKED_ON_DISK})
  if(NOT file IN_LIST ART_OUTPUTS AND NOT file IN_LIST SOUND_OUTPUTS)
    message(STATUS "Removing ${file}: nothing bakes it any more")
    file(REMOVE ${file})
  endif()
endforeach()
