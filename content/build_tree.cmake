# Builds the runtime data tree from the sources in this folder with the data tools:
#
#   cmake -DSOURCE=content -DTOOLS=build/tools -DTREE=build -P content/build_tree.cmake
#
# The build runs it into the build folder; the tests run it into folders of their own to check
# that two builds give the same bytes. Every step is deterministic.
foreach(var SOURCE TOOLS TREE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_tree.cmake needs -D${var}=...")
  endif()
endforeach()

# The DejaVu fonts of Debian's fonts-dejavu-core, unless given.
if(NOT DEFINED FONTS)
  set(FONTS /usr/share/fonts/truetype/dejavu)
endif()
if(NOT DEFINED FONT_LICENCE)
  set(FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
endif()

# The tree is rebuilt whenever it is lost, so its files need not wait on the disk.
set(ENV{ZOR_FILE_SYNC} 0)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(GET ARGN 0 tool)
    message(FATAL_ERROR "data tree: ${tool} failed (${status})")
  endif()
endfunction()

file(MAKE_DIRECTORY ${TREE}/data/labs ${TREE}/data/fonts)
# Text files: value scripts, object scripts, the shader script, the string table.
run(${TOOLS}/datatext ${SOURCE} ${TREE})
# Models and the game's graphics script with their entries.
run(${TOOLS}/modelgen ${SOURCE} ${TREE})
# Textures from their recipes, lettered with the DejaVu fonts.
run(${TOOLS}/texgen ${SOURCE}/textures/textures.txt ${FONTS} ${TREE})
# The menu font from DejaVu Sans, with the font's licence beside it; its glyphs get a 2-texel dark
# rim, so that pale labels and the ticker read on pale walls.
run(${TOOLS}/fontbuild ${FONTS}/DejaVuSans.ttf 40 512 ${TREE}/data/fonts/menu.png
    ${TREE}/data/fonts/menu.fnt 2)
configure_file(${FONT_LICENCE} ${TREE}/data/fonts/DejaVu-licence.txt COPYONLY)
# Sound effects and the sound script.
run(${TOOLS}/soundgen ${SOURCE}/sounds/sounds.txt ${TREE})
# The theme music.
file(MAKE_DIRECTORY ${TREE}/data/music)
run(${TOOLS}/musicgen ${SOURCE}/music/theme.txt ${TREE}/data/music/theme.ogg)
# The professor's speech clips, spoken by espeak-ng.
run(${TOOLS}/speechgen ${SOURCE}/speech/lines.txt ${TREE})
# The campaign laboratory, built from its experiment sources by the game's own record writer
# over the tree just made.
run(${TOOLS}/campaignbuild ${TREE} ${SOURCE}/campaign ${TREE}/data/labs/campaign.pwl)
