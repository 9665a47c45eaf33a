# `docs`: the API reference, Doxygen over the public headers. Their `//`
# comment blocks become Doxygen comments through an input filter
# (scripts/header_docs.py doxygen); any warning, an undocumented public
# function first of all, fails the target (undocumented data members, type
# aliases, enumerations and macros, described by their struct's block or their
# header's top, are let through).
find_package(Doxygen QUIET)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT DOXYGEN_FOUND OR NOT Python3_Interpreter_FOUND)
  message(STATUS "Doxygen or Python not found: no docs target (scripts/install-deps.sh docs)")
  return()
endif()
set(TAVREL_DOC_INPUTS "${PROJECT_SOURCE_DIR}/tavrel.h ${PROJECT_SOURCE_DIR}/version.h")
foreach(folder IN LISTS TAVREL_FOLDERS)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder})
    string(APPEND TAVREL_DOC_INPUTS " ${PROJECT_SOURCE_DIR}/${folder}")
  endif()
endforeach()
set(TAVREL_DOCS_DIR ${CMAKE_CURRENT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${TAVREL_DOCS_DIR}/Doxyfile @ONLY)
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TAVREL_DOCS_DIR}/html
  COMMAND Doxygen::doxygen ${TAVREL_DOCS_DIR}/Doxyfile
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/header_docs.py check-warnings ${TAVREL_DOCS_DIR}/warnings.txt
  COMMAND ${CMAKE_COMMAND} -E echo "API reference: ${TAVREL_DOCS_DIR}/html/index.html"
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "API reference (Doxygen)"
  VERBATIM)
