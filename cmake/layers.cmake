# The program's layers, bottom first: each the folders of src/ it is made of
# and every layer it stands on (all it may call or include, not only the
# next one down). The main build makes each a library that links those
# alone and sees only their folders (CMakeLists.txt, glyphmere_layer); the
# fuzz build takes its sources by layer from here too (fuzz/CMakeLists.txt).
# The headers at the top of src/ (types.h, keys.h, palette.h,
# cp437_glyphs.h) are the kit that every layer may include. src/main.cpp
# stands on all of them.
#   layer    folders        on
#   disk     disk/          -
#   screen   screen/        -
#   editor   editor/ ansi/  screen disk
#   term     term/          screen
#   shell    shell/         editor screen disk
set(GLYPHMERE_LAYERS disk screen editor term shell)
set(GLYPHMERE_LAYER_disk_FOLDERS disk)
set(GLYPHMERE_LAYER_disk_ON "")
set(GLYPHMERE_LAYER_screen_FOLDERS screen)
set(GLYPHMERE_LAYER_screen_ON "")
set(GLYPHMERE_LAYER_editor_FOLDERS editor ansi)
set(GLYPHMERE_LAYER_editor_ON screen disk)
set(GLYPHMERE_LAYER_term_FOLDERS term)
set(GLYPHMERE_LAYER_term_ON screen)
set(GLYPHMERE_LAYER_shell_FOLDERS shell)
set(GLYPHMERE_LAYER_shell_ON editor screen disk)

# The folders a layer may include from: its own and those of the layers it
# stands on.
function(glyphmere_layer_view layer out)
  set(folders ${GLYPHMERE_LAYER_${layer}_FOLDERS})
  foreach(below IN LISTS GLYPHMERE_LAYER_${layer}_ON)
    list(APPEND folders ${GLYPHMERE_LAYER_${below}_FOLDERS})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The sources (.cpp) of the layers named, from the tree at root.
function(glyphmere_layer_sources root out)
  set(globs)
  foreach(layer IN LISTS ARGN)
    foreach(folder IN LISTS GLYPHMERE_LAYER_${layer}_FOLDERS)
      list(APPEND globs ${root}/src/${folder}/*.cpp)
    endforeach()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
