# Run by the install before it puts any file: writes to zentix_record each
# folder, from those in zentix_folders under the prefix up to the root, that
# does not exist yet (below DESTDIR), deepest first. Paths are written as the
# manifest writes them, without DESTDIR.
set(new_folders)
foreach(folder ${zentix_folders})
  set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
  while(NOT path STREQUAL "/" AND NOT path STREQUAL "" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
    list(APPEND new_folders "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES new_folders)
# The longer path of two nested ones is the deeper: removed first.
list(SORT new_folders ORDER DESCENDING)
list(JOIN new_folders "\n" text)
file(WRITE "${zentix_record}" "${text}\n")
