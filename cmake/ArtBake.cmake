# Bakes the SVG art to PNG sprites. World art is authored at 100 px per world unit and baked at
# 128 px per unit; UI art is authored at its size on the 1080x1920 reference canvas and baked 1:1.
# A sprite's resource path is its path below world/ or ui/ without the extension.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: the art bake needs it."
                      " On Debian install the package librsvg2-bin (apt-get install librsvg2-bin).")
endif()

# Baked pictures are rewritten without row filters, which decode twice as fast at start-up.
add_executable(png_repack ${CMAKE_SOURCE_DIR}/tools/png_repack/png_repack.cpp)
target_link_libraries(png_repack PRIVATE PNG::PNG)

set(ART_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/art)
set(ART_SPRITE_DIR ${PADDLEDUNK_ASSET_DIR}/sprites)
set(ART_RESOURCES)

foreach(kind world ui)
  if(kind STREQUAL "world")
    set(zoom 1.28)
  else()
    set(zoom 1)
  endif()
  file(GLOB_RECURSE svgs CONFIGURE_DEPENDS ${ART_SOURCE_DIR}/${kind}/*.svg)
  foreach(src ${svgs})
    file(RELATIVE_PATH rel ${ART_SOURCE_DIR}/${kind} ${src})
    string(REGEX REPLACE "\\.svg$" "" resource ${rel})
    # The game looks sprites up by resource path alone, so world and ui must not both claim one.
    if(resource IN_LIST ART_RESOURCES)
      message(FATAL_ERROR "Art resource '${resource}' exists under both world/ and ui/")
    endif()
    list(APPEND ART_RESOURCES ${resource})
    set(out ${ART_SPRITE_DIR}/${resource}.png)
    get_filename_component(outDir ${out} DIRECTORY)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
      COMMAND ${RSVG_CONVERT} --zoom=${zoom} --format=png --output=${out} ${src}
      COMMAND png_repack ${out}
      DEPENDS ${src} png_repack
      COMMENT "art ${resource}"
      VERBATIM)
    list(APPEND ART_OUTPUTS ${out})
  endforeach()
endforeach()

# Skin 0 is the default skin the game falls back to; it is skin 1 copied at bake time so the
# sources hold a single drawing of it.
set(ART_ALIASES
    Gameplay/Balls/0 Gameplay/Balls/1
    Gameplay/Bars/0 Gameplay/Bars/1)
foreach(part LeftFront LeftBack RightFront RihgtBack)
  list(APPEND ART_ALIASES Gameplay/Cannons/Cannon0/${part} Gameplay/Cannons/Cannon1/${part})
endforeach()

list(LENGTH ART_ALIASES aliasCount)
math(EXPR lastPair "${aliasCount} - 1")
foreach(i RANGE 0 ${lastPair} 2)
  math(EXPR j "${i} + 1")
  list(GET ART_ALIASES ${i} alias)
  list(GET ART_ALIASES ${j} original)
  if(NOT original IN_LIST ART_RESOURCES)
    message(FATAL_ERROR "Art alias '${alias}' needs '${original}', which has no SVG")
  endif()
  if(alias IN_LIST ART_RESOURCES)
    message(FATAL_ERROR "Art alias '${alias}' is baked at build time; remove its SVG")
  endif()
  set(from ${ART_SPRITE_DIR}/${original}.png)
  set(out ${ART_SPRITE_DIR}/${alias}.png)
  get_filename_component(outDir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${out}
    DEPENDS ${from}
    COMMENT "art ${alias} (copy of ${original})"
    VERBATIM)
  list(APPEND ART_OUTPUTS ${out})
endforeach()
