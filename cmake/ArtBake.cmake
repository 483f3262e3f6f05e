# Bakes the SVG art to PNG sprites. World art is authored at 100 px per world unit and baked at
# 128 px per unit; UI art is authored at its size on the 1080x1920 reference canvas and baked 1:1.
# A sprite's resource path is its path below world/ or ui/ without the extension.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: the art bake needs it."
                      " On Debian install the package librsvg2-bin (apt-get install librsvg2-bin).")
endif()
# Repacked pictures are then squeezed losslessly: smaller colour types where the pixels allow and
# better deflate streams, still without row filters. Level 2 gets nearly all a higher level does
# at a fraction of the time.
find_program(OPTIPNG optipng)
if(NOT OPTIPNG)
  message(FATAL_ERROR "optipng not found: the art bake needs it."
                      " On Debian install the package optipng (apt-get install optipng).")
endif()
set(ART_OPTIPNG ${OPTIPNG} -quiet -o2 -f0 -strip all)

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
      COMMAND ${ART_OPTIPNG} ${out}
      DEPENDS ${src} png_repack
      COMMENT "art ${resource}"
      VERBATIM)
    list(APPEND ART_OUTPUTS ${out})
  endforeach()
endforeach()

# The screen the UI art is laid out on at its baked size: a smaller screen reads every picture
# smaller by its share of this one.
set(ART_SCREEN "1080 1920")
file(CONFIGURE OUTPUT ${ART_SPRITE_DIR}/baked-for.txt CONTENT "${ART_SCREEN}\n")
list(APPEND ART_OUTPUTS ${ART_SPRITE_DIR}/baked-for.txt)

# Drawings under cut/ are world art cut into several sprites: each entry is the resource, the
# drawing below cut/, the zoom and the page cut out, in baked pixels (width, height, and the
# drawing's offset from the page's top, so 0 or less). The court is drawn tall enough for a 9:21
# screen; a 9:16 screen sees only its middle, which keeps full detail, while the bands above and
# below it are baked at half the detail (shown twice the size) to spare memory.
set(ART_CUTS
    Gameplay/Background Gameplay/Background 1.28 1312 2336 -400
    Gameplay/BackgroundTop Gameplay/Background 0.64 656 202 0
    Gameplay/BackgroundBottom Gameplay/Background 0.64 656 202 -1366)
list(LENGTH ART_CUTS cutFields)
math(EXPR lastCut "${cutFields} - 1")
foreach(first RANGE 0 ${lastCut} 6)
  set(at ${first})
  foreach(field resource drawing zoom pageW pageH top)
    list(GET ART_CUTS ${at} ${field})
    math(EXPR at "${at} + 1")
  endforeach()
  if(resource IN_LIST ART_RESOURCES)
    message(FATAL_ERROR "Art resource '${resource}' is cut from a drawing and has its own SVG too")
  endif()
  list(APPEND ART_RESOURCES ${resource})
  set(src ${ART_SOURCE_DIR}/cut/${drawing}.svg)
  set(out ${ART_SPRITE_DIR}/${resource}.png)
  get_filename_component(outDir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
    COMMAND ${RSVG_CONVERT} --zoom=${zoom} --page-width=${pageW} --page-height=${pageH}
            --top=${top} --format=png --output=${out} ${src}
    COMMAND png_repack ${out}
    COMMAND ${ART_OPTIPNG} ${out}
    DEPENDS ${src} png_repack
    COMMENT "art ${resource} (cut from ${drawing})"
    VERBATIM)
  list(APPEND ART_OUTPUTS ${out})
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
