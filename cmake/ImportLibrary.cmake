# Import libraries made from .def files, so that the executable links against
# a DLL's interface and never against whichever DLL is built beside it.

set(NYVEL_IMPORTS ${CMAKE_BINARY_DIR}/imports)

# Defines the imported library |name|, made from |def_file| by the build.
function(nyvel_import_library name def_file)
  if(NOT MINGW)
    message(FATAL_ERROR "import libraries are made with MinGW's dlltool only")
  endif()
  set(library ${NYVEL_IMPORTS}/lib${name}.a)
  add_custom_command(
    OUTPUT ${library}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NYVEL_IMPORTS}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def_file} --output-lib ${library}
    DEPENDS ${def_file}
    COMMENT "Making the import library of ${def_file}"
    VERBATIM)
  add_custom_target(${name}_library DEPENDS ${library})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${library})
  add_dependencies(${name} ${name}_library)
endfunction()
