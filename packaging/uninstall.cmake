# make uninstall: removes every file and link the install listed in its
# manifest, then each folder the install made that is left empty (make
# install keeps a copy of both lists, as make deb's staging install rewrites
# CMake's). Run as cmake -P uninstall.cmake MANIFEST FOLDERS, with the
# DESTDIR of the install in the environment: the lists name the paths
# without it.
set(manifest "${CMAKE_ARGV3}")
set(folders_file "${CMAKE_ARGV4}")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} not found (make install writes it)")
endif()
file(STRINGS "${manifest}" installed)
foreach(listed ${installed})
  set(path "$ENV{DESTDIR}${listed}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
# Deepest first, as they are listed: a folder the user has put a file in
# since is kept.
if(EXISTS "${folders_file}")
  file(STRINGS "${folders_file}" folders)
  foreach(listed ${folders})
    set(folder "$ENV{DESTDIR}${listed}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*")
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT left)
      message(STATUS "Removing ${folder}/")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
endif()
