# Fails when a source or header under ROOT includes a file by a path that climbs out
# of its folder ("../"): the layers' views are what decides what a file may include.
#   cmake -DROOT=<folder> -P CheckIncludes.cmake
file(GLOB_RECURSE files ${ROOT}/*.cpp ${ROOT}/*.h)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND found "${file}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "An include climbs out of its folder (include it by its layer's path):\n  ${shown}")
endif()
