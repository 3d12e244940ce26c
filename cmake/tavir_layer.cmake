# tavir_layer(NAME FOLDERS folder... [USES library...] [LIBRARIES library...] [SOURCES file...])
#
# One layer of the program: a static library NAME of every .cc of its folders (relative to the
# source tree's root) and SOURCES, linked with the layer libraries it USES (the layers below it it
# may use; their users get them too) and the outside LIBRARIES it hides (its own only). Every
# layer also gets NAME_link_check, a program made of every object of the library and nothing but
# what the library is linked with: a call into a layer above it or into a peer is an undefined
# reference there, so the build fails where scripts/check-layers would complain.
set(TAVIR_LAYER_CHECK_MAIN ${CMAKE_CURRENT_LIST_DIR}/layer_link_check.cc)

function(tavir_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "FOLDERS;USES;LIBRARIES;SOURCES")
  set(sources ${L_SOURCES})
  foreach(folder ${L_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cc)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX ".*/cli/main\\.cc$")
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${L_USES} PRIVATE ${L_LIBRARIES})
  add_executable(${name}_link_check ${TAVIR_LAYER_CHECK_MAIN})
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

