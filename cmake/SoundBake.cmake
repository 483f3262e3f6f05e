# Renders the sound clips from their recipes in assets/sounds/: one bash script per clip that
# drives sox (helpers in tools/sounds/soundlib.sh). Effects come out as mono Ogg Vorbis, the
# music and the menu fireworks as stereo Ogg Vorbis loops. A clip's resource name is its file
# name below sounds/ without the extension.
find_program(SOX_EXECUTABLE sox)
if(NOT SOX_EXECUTABLE)
  message(FATAL_ERROR "sox not found: the sound bake needs it. On Debian install the packages "
                      "sox and libsox-fmt-base (apt-get install sox libsox-fmt-base).")
endif()
# The Ogg Vorbis writer is a separate Debian package; without it only the loops would fail, and
# only at build time.
execute_process(COMMAND ${SOX_EXECUTABLE} --help-format vorbis OUTPUT_VARIABLE SOX_VORBIS_HELP
                ERROR_QUIET)
if(NOT SOX_VORBIS_HELP MATCHES "Format: vorbis")
  message(FATAL_ERROR "${SOX_EXECUTABLE} cannot write Ogg Vorbis: the sound bake needs it. "
                      "On Debian install the package libsox-fmt-base (apt-get install libsox-fmt-base).")
endif()
find_program(BASH_EXECUTABLE bash REQUIRED)

set(SOUND_RECIPE_DIR ${CMAKE_SOURCE_DIR}/assets/sounds)
set(SOUND_LIB ${CMAKE_SOURCE_DIR}/tools/sounds/soundlib.sh ${CMAKE_SOURCE_DIR}/tools/sounds/loudness.awk)
set(SOUND_CLIPS
    buttonClick.ogg
    BallSoundEffect.ogg
    BasketSound.ogg
    StarSoundEffect.ogg
    LoseLife.ogg
    GameOver.ogg
    HeartPickup.ogg
    HeartRefill.ogg
    Purchase.ogg
    VideoUnlock.ogg
    FireWorks.ogg
    BGSound.ogg)

set(SOUND_OUTPUTS)
foreach(clip ${SOUND_CLIPS})
  get_filename_component(name ${clip} NAME_WE)
  set(recipe ${SOUND_RECIPE_DIR}/${name}.sh)
  set(out ${PADDLEDUNK_ASSET_DIR}/sounds/${clip})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PADDLEDUNK_ASSET_DIR}/sounds
    # A clip baked in another format by an older tree would be found first.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PADDLEDUNK_ASSET_DIR}/sounds/${name}.wav
            ${PADDLEDUNK_ASSET_DIR}/sounds/${name}.ogg
    COMMAND ${CMAKE_COMMAND} -E env SOX=${SOX_EXECUTABLE} ${BASH_EXECUTABLE} ${recipe} ${out}
    DEPENDS ${recipe} ${SOUND_LIB}
    COMMENT "sound ${clip}"
    VERBATIM)
  list(APPEND SOUND_OUTPUTS ${out})
endforeach()

if(PADDLEDUNK_TESTS)
  add_test(NAME sound_clips
           COMMAND ${CMAKE_COMMAND} -E env SOX=${SOX_EXECUTABLE} ${BASH_EXECUTABLE}
                   ${CMAKE_SOURCE_DIR}/tools/sounds/check.sh ${SOUND_RECIPE_DIR})
endif()
