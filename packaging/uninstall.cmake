# make uninstall: removes every file and link the install listed in its
# manifest (make install keeps a copy of CMake's), then those of our own
# folders it leaves empty. Run as cmake -P uninstall.cmake MANIFEST, with
# the DESTDIR of the install in the environment: the manifest lists the
# paths without it.
set(manifest ${CMAKE_ARGV3})
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} not found (make install writes it)")
endif()
file(STRINGS "${manifest}" installed)
set(folders)
foreach(listed ${installed})
  set(path "$ENV{DESTDIR}${listed}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  # The folders only Zentix puts files in.
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "zentix")
    list(APPEND folders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder ${folders})
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
