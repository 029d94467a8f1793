# Bundles staged by the build: nyvel.exe with the stand-in platform and a
# stand-in application, laid out as a release bundle is.
#
#   nyvel_bundle(TARGET [ALL] FOLDER dir APPLICATION app.so [PROGRAMS target...])
#
# PROGRAMS are further executables copied beside nyvel.exe. Needs the list
# NYVEL_STAND_IN_TARGETS of the stand-in DLLs' targets.
function(nyvel_bundle target)
  cmake_parse_arguments(arg "ALL" "FOLDER;APPLICATION" "PROGRAMS" ${ARGN})
  set(files "")
  foreach(file_target IN ITEMS nyvel ${NYVEL_STAND_IN_TARGETS} ${arg_PROGRAMS})
    list(APPEND files "$<TARGET_FILE:${file_target}>")
  endforeach()
  list(JOIN files "|" files)
  set(script ${CMAKE_SOURCE_DIR}/cmake/StageBundle.cmake)
  add_custom_command(
    OUTPUT ${arg_FOLDER}/data/app.so
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=${arg_FOLDER} -DFILES=${files}
            -DAPPLICATION=${arg_APPLICATION} -P ${script}
    DEPENDS nyvel ${NYVEL_STAND_IN_TARGETS} ${arg_PROGRAMS}
            ${arg_APPLICATION} ${script}
    COMMENT "Staging ${arg_FOLDER}"
    VERBATIM)
  if(arg_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all} DEPENDS ${arg_FOLDER}/data/app.so)
endfunction()
