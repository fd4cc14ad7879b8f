# Writes BASE/FILE: a copy of SOURCE with the unified diff DIFF applied by PATCH (GNU patch),
# where DIFF names the file as a/FILE and b/FILE. The result appears only when the whole diff
# applied, so a failed run is never taken for a finished one.
#   cmake -DPATCH=patch -DSOURCE=file -DDIFF=file.patch -DBASE=folder -DFILE=relative/path
#         -P ApplySourcePatch.cmake
foreach(var PATCH SOURCE DIFF BASE FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ApplySourcePatch.cmake: ${var} is not set")
  endif()
endforeach()

set(staging ${BASE}/.staging)
file(REMOVE_RECURSE ${staging})
get_filename_component(folder ${FILE} DIRECTORY)
file(MAKE_DIRECTORY ${staging}/${folder} ${BASE}/${folder})
file(COPY_FILE ${SOURCE} ${staging}/${FILE})
execute_process(COMMAND ${PATCH} --batch --forward --no-backup-if-mismatch --reject-file=- -p1 -i ${DIFF}
  WORKING_DIRECTORY ${staging}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  file(REMOVE_RECURSE ${staging})
  message(FATAL_ERROR "${DIFF} does not apply to ${SOURCE}:\n${out}${err}")
endif()
file(RENAME ${staging}/${FILE} ${BASE}/${FILE})
file(REMOVE_RECURSE ${staging})
