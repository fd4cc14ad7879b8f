# Host-level checks of the measuring commands and of what loading the plug-in brings in. The
# figures themselves are benchmarks (bench/host/cost.sh); these only check that the commands
# measure and that the module loads without the web fetch's network stack.
if(NOT COMMAND quarzel_host_test)
  return()
endif()

# A held note on both plug-ins, two block sizes: a fitted fixed cost and a ratio come out.
quarzel_host_test(cost.fits_the_call_cost_against_the_probe
  REGEX "VARNIK Quarzel\t64\t[0-9.]+\t[0-9.]+\n.*ratio to Quarzel Probe, block 256: [0-9.]+.*fit VARNIK Quarzel \\(blocks 64, 256\\): fixed -?[0-9.]+ us per call"
  ARGS cost ${QUARZEL} --reference ${PROBE} --blocks 64,256 --seconds 0.2 --runs 1 --defaults)
# Parameter settings go through the same path as in render.
quarzel_host_test(cost.takes_parameter_settings
  REGEX "VARNIK Quarzel\t128\t[0-9.]+\t[0-9.]+\n"
  ARGS cost ${QUARZEL} --blocks 128 --seconds 0.2 --runs 1 --param-text UnisonVoiceCount=7 --param-text DoubleFilter=On)

# With the web fetch off, libcurl and its TLS chain stay out of the process.
quarzel_host_test(load.without_the_fetch_libcurl_stays_unloaded
  REGEX "load, create, prepare: [0-9.]+ ms\n.*libcurl mapped: no"
  ARGS load-cost ${QUARZEL})
