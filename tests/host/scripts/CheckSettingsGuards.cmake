# Starts the bundle over settings files it must not read: a pipe at the settings file's path
# (opening it for reading would wait for a writer forever) and a small file that unpacks to
# 64 MB. Each run must end in time, keep the file aside as "... (unreadable).settings" and
# leave a fresh settings file in its place. Then over a settings file it cannot lock: the lock
# held by another process, and no record locks at all (NO_RECORD_LOCKS, preloaded). Each run
# must end in time and write the settings file. HOME is a folder of the test's own.
#   cmake -DHOST=... -DBUNDLE=... -DPYTHON=... -DNO_RECORD_LOCKS=library -DHOME=folder
#         -P CheckSettingsGuards.cmake
foreach(var HOST BUNDLE PYTHON NO_RECORD_LOCKS HOME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckSettingsGuards.cmake: ${var} is not set")
  endif()
endforeach()

set(folder "${HOME}/.config/VARNIK/VARNIK Quarzel")
set(settings "${folder}/VARNIK Quarzel.settings")
set(aside "${folder}/VARNIK Quarzel (unreadable).settings")

# Extra arguments go before the host: more of the environment, or a program that runs it.
function(start_instance case)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME} XDG_CONFIG_HOME=${HOME}/.config
                          XDG_DOCUMENTS_DIR=${HOME}/Documents QUARZEL_DISABLE_WEB_FETCH=1
                          ${ARGN} ${HOST} info ${BUNDLE}
    TIMEOUT 60 RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${case}: the host ended with \"${code}\":\n${out}${err}")
  endif()
endfunction()

function(expect_kept_aside case type_test)
  execute_process(COMMAND test ${type_test} ${aside} RESULT_VARIABLE kept)
  execute_process(COMMAND test -f ${settings} RESULT_VARIABLE fresh)
  if(NOT kept EQUAL 0 OR NOT fresh EQUAL 0)
    message(FATAL_ERROR "${case}: expected the old file kept aside (test ${type_test}) and a new settings file")
  endif()
  message("ok: ${case} kept aside")
endfunction()

file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${folder} ${HOME}/Documents)
execute_process(COMMAND mkfifo ${settings} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "could not make a pipe")
endif()
start_instance("a pipe")
expect_kept_aside("a pipe" -p)

file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${folder} ${HOME}/Documents)
# A well-formed compressed properties file whose one value is 64 MB of one letter.
execute_process(COMMAND ${PYTHON} -c [[
import struct, sys, zlib
body = struct.pack("<i", 1) + b"FavoritePresets\0" + b"A" * (64 << 20) + b"\0"
open(sys.argv[1], "wb").write(b"CPRP" + zlib.compress(body, 9))
]] ${settings} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "could not write the packed file")
endif()
start_instance("64 MB unpacked")
expect_kept_aside("64 MB unpacked" -f)

# The settings file's lock cannot be had: the instance starts and closes without waiting for it
# (a wait ends in the timeout above) and writes the settings file all the same.
function(expect_written case)
  if(NOT EXISTS ${settings})
    message(FATAL_ERROR "${case}: no settings file written")
  endif()
  message("ok: ${case} written")
endfunction()

file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${folder} ${HOME}/Documents)
# Held by another process while the host runs, and for as long as it runs.
start_instance("lock held elsewhere" ${PYTHON} -c [[
import fcntl, subprocess, sys
with open(sys.argv[1], "a") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    sys.exit(subprocess.run(sys.argv[2:]).returncode)
]] "${settings}.lock")
expect_written("lock held elsewhere")

file(REMOVE_RECURSE ${HOME})
file(MAKE_DIRECTORY ${folder} ${HOME}/Documents)
# The preloaded library takes record locks away indeed.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${NO_RECORD_LOCKS} ${PYTHON} -c [[
import fcntl, sys
with open(sys.argv[1], "a") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
]] "${folder}/probe.lock" RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "No locks available")
  message(FATAL_ERROR "the preloaded library left record locks working: ${code} ${err}")
endif()
start_instance("no record locks" LD_PRELOAD=${NO_RECORD_LOCKS})
expect_written("no record locks")
file(REMOVE_RECURSE ${HOME})
