# Run after the shield's DLL is linked:
#   cmake -DDLL= -DNM= -DPOINTER_SIZE= -P no_constructors.cmake
# The DLL links no C runtime, and so nothing in it runs a static constructor: it must have none,
# or the object would stay unmade in the client. The linker's list of them then holds its two end
# marks alone, and the destructors' list follows at once.
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ___CTOR_LIST__" found "${symbols}")
set(constructors ${CMAKE_MATCH_1})
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ___DTOR_LIST__" found "${symbols}")
set(destructors ${CMAKE_MATCH_1})
if(constructors STREQUAL "" OR destructors STREQUAL "")
  message(FATAL_ERROR "${DLL} names no list of static constructors: it cannot be checked")
endif()
math(EXPR listed "(0x${destructors} - 0x${constructors}) / ${POINTER_SIZE} - 2")
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${DLL} has ${listed} static constructors, which nothing in it runs: "
                      "make the objects constant-initialised")
endif()
