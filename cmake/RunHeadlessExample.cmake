# One example under CTest: run it headless into a fresh folder, then insist on exit status 0 and a
# screenshot that is a PNG with something in it.
# cmake -DEXAMPLE=<program> -DSHOT_DIR=<folder> -P RunHeadlessExample.cmake
foreach(_var EXAMPLE SHOT_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "RunHeadlessExample: ${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${SHOT_DIR})
file(MAKE_DIRECTORY ${SHOT_DIR})
get_filename_component(_name ${EXAMPLE} NAME_WE)
set(_shot ${SHOT_DIR}/${_name}.png)

execute_process(
  COMMAND ${EXAMPLE} --headless ${_shot}
  WORKING_DIRECTORY ${SHOT_DIR}
  RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _out)
if(NOT _rc STREQUAL "0")
  message(FATAL_ERROR "${_name} --headless exited with '${_rc}':\n${_out}")
endif()
if(NOT EXISTS ${_shot})
  message(FATAL_ERROR "${_name} wrote no screenshot at ${_shot}:\n${_out}")
endif()

# The eight-byte PNG signature, then an IHDR chunk: an empty or truncated file fails here.
file(SIZE ${_shot} _size)
file(READ ${_shot} _head LIMIT 16 HEX)
if(_size LESS 67 OR NOT _head STREQUAL "89504e470d0a1a0a0000000d49484452")
  message(FATAL_ERROR "${_shot} is not a PNG (${_size} bytes, starts ${_head})")
endif()
file(REMOVE_RECURSE ${SHOT_DIR})
