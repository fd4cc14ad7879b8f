# The host's bypass and the MIDI panic through QuarzelHost, at several block sizes, with a clean
# patch and with factory presets: one playing the arpeggiator, one with a long release, one made
# for the sustain pedal. Uses quarzel_host_test, CLEAN_TONE and SETTLED of HostTests.cmake and
# InstrumentHostTests.cmake, which sort (and so are included) before this file.
if(NOT COMMAND quarzel_host_test)
  return()
endif()

set(PANIC_BLOCKS 64 512 4096)
# Each sound with how long its note takes to die away after its note-off (seconds), and when a
# note released at 1.25 s has died away.
set(PANIC_SOUNDS clean arp long_release sustain)
set(PANIC_clean ${CLEAN_TONE})
set(PANIC_clean_release 0.6)
set(PANIC_clean_quiet_by 2.048)
set(PANIC_arp --preset "Varnik Essentials/Up Arp")
set(PANIC_arp_release 0.6)
set(PANIC_arp_quiet_by 2.048)
set(PANIC_long_release --preset "Varnik Essentials/Warm Pad")
set(PANIC_long_release_release 1.9)
set(PANIC_long_release_quiet_by 3.2)
set(PANIC_sustain --preset "Varnik Essentials/Electric Piano")
set(PANIC_sustain_release 0.6)
set(PANIC_sustain_quiet_by 2.048)

# "S.UUUUUU" seconds of a frame at 48 kHz, so that the host rounds it back to that frame.
function(frame_seconds out frame)
  math(EXPR micro "(${frame} * 125 + 3) / 6")
  math(EXPR whole "${micro} / 1000000")
  math(EXPR fraction "${micro} % 1000000 + 1000000")
  string(SUBSTRING "${fraction}" 1 6 fraction)
  set(${out} "${whole}.${fraction}" PARENT_SCOPE)
endfunction()

#=== Bypass =====================================================================================
# The report's progression: C held into the bypass with the pedal down, released there, the pedal
# lifted there too; F struck during the bypass and released after it. The bypass starts at
# 0.512 s and ends at 2.048 s (frames 24576 and 98304, block starts at every block size here).
# The bypass is silent, and after it nothing hangs and F never sounds: silence once C's release
# has run out.
set(BYPASS_EVENTS
  --midi-event 0:90,3C,64 --midi-event 0.25:B0,40,7F --midi-event 0.75:80,3C,40 --midi-event 1.0:90,41,64
  --midi-event 1.25:B0,40,00 --midi-event 2.5:80,41,40 --bypass 0.512:1 --bypass 2.048:0)
foreach(sound ${PANIC_SOUNDS})
  foreach(block ${PANIC_BLOCKS})
    set(name panic.bypass_${sound}_${block})
    quarzel_host_test(${name}_render SETUP ${name}
      ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 3.6 ${PANIC_${sound}} ${SETTLED}
           ${BYPASS_EVENTS} --out ${name}.wav)
    quarzel_host_test(${name} REQUIRES ${name}
      ARGS analyse ${name}.wav --expect-rms 0.3:0.5=-50:0 --expect-rms 0.52:2.048=-inf:-inf
           --expect-rms ${PANIC_${sound}_quiet_by}:3.6=-inf:-inf)
  endforeach()
endforeach()

# MPE plays one note number on several channels: C struck on channel 3 during the bypass is
# dropped; after the bypass C on channel 4 plays, and channel 3's note-off (at 0.8 s) must not end
# it: the tone still sounds at 1.6-1.9 s, and dies away after channel 4's own note-off at 2 s.
foreach(block 64 4096)
  set(name panic.bypass_mpe_channels_${block})
  quarzel_host_test(${name}_render SETUP ${name}
    ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 3.2 ${CLEAN_TONE} ${SETTLED}
         --midi-event 0.1:92,3C,64 --midi-event 0.6:93,3C,64 --midi-event 0.8:82,3C,40
         --midi-event 2.0:83,3C,40 --bypass 0:1 --bypass 0.512:0 --out ${name}.wav)
  quarzel_host_test(${name} REQUIRES ${name}
    ARGS analyse ${name}.wav --expect-rms 0:0.5=-inf:-inf --expect-rms 1.6:1.9=-19:-13
         --expect-rms 2.8:3.2=-inf:-inf)
endforeach()

# A steady tone through the bypass fades out and in over 5 ms instead of stepping: the first
# 2 ms of the bypass still sound within 4 dB of the tone, from 6 ms on it is silent; the first
# millisecond after it stays 14 dB below the tone.
foreach(block ${PANIC_BLOCKS})
  set(name panic.bypass_fades_${block})
  quarzel_host_test(${name}_render SETUP ${name}
    ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 1.5 ${CLEAN_TONE} ${SETTLED}
         --midi-event 0:90,45,64 --bypass 0.512:1 --bypass 1.024:0 --out ${name}.wav)
  quarzel_host_test(${name} REQUIRES ${name}
    ARGS analyse ${name}.wav --expect-rms 0.3:0.5=-19:-13 --expect-rms 0.512:0.514=-23:-13
         --expect-rms 0.518:1.024=-inf:-inf --expect-rms 1.024:1.025=-inf:-30 --expect-rms 1.1:1.4=-19:-13)
endforeach()

#=== MIDI panic =================================================================================
# A note on MIDI channel 1 held by the pedal and one on the MPE member channel 4 held by its key,
# then one of the controllers of a host's panic on all 16 channels, on the first or on the last
# frame of the block that holds 1 s. All notes off (123) ends both as note-offs would: silence once the release has run
# out. All sound off (120) silences within 5 ms, the release and the arpeggio cut short. Reset all
# controllers (121) lifts the pedal, whose note then ends; its pitch-wheel reset is checked below.
function(panic_message out status controller)
  set(events)
  foreach(channel RANGE 0 15)
    math(EXPR byte "${status} + ${channel}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${byte}" 2 -1 byte)
    list(APPEND events --midi-event ${ARGN}:${byte},${controller},00)
  endforeach()
  set(${out} ${events} PARENT_SCOPE)
endfunction()

set(PANIC_NOTES --midi-event 0:90,3C,64 --midi-event 0.1:B0,40,7F --midi-event 0.2:93,40,64 --midi-event 0.3:80,3C,40)
foreach(block ${PANIC_BLOCKS})
  math(EXPR first "48000 / ${block} * ${block}")
  math(EXPR last "${first} + ${block} - 1")
  foreach(place first last)
    frame_seconds(at ${${place}})
    panic_message(all_notes_off 0xB0 7B ${at})
    panic_message(all_sound_off 0xB0 78 ${at})
    panic_message(reset_controllers 0xB0 79 ${at})
    foreach(sound ${PANIC_SOUNDS})
      set(name panic.${sound}_${block}_${place})
      quarzel_host_test(${name}_all_notes_off
        ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 3.2 ${PANIC_${sound}} ${SETTLED}
             ${PANIC_NOTES} ${all_notes_off} --expect-notes --expect-silence-after ${PANIC_${sound}_release}
             --out ${name}_all_notes_off.wav)
      quarzel_host_test(${name}_all_sound_off
        ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 3.2 ${PANIC_${sound}} ${SETTLED}
             ${PANIC_NOTES} ${all_sound_off} --expect-notes --expect-silence-after 0.006
             --out ${name}_all_sound_off.wav)
    endforeach()
    # The pedal's note alone: reset all controllers lifts the pedal.
    set(name panic.sustain_${block}_${place}_reset_controllers)
    quarzel_host_test(${name}
      ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 2.5 ${PANIC_sustain} ${SETTLED}
           --midi-event 0:90,3C,64 --midi-event 0.1:B0,40,7F --midi-event 0.3:80,3C,40 ${reset_controllers}
           --expect-notes --expect-silence-after ${PANIC_sustain_release} --out ${name}.wav)
  endforeach()
endforeach()

# Reset all controllers returns the pitch wheel to the centre: A4 bent up by the whole range
# (2 semitones, 493.88 Hz) plays 440 Hz again after it, on the first or the last frame of a block.
foreach(block ${PANIC_BLOCKS})
  math(EXPR first "48000 / ${block} * ${block}")
  math(EXPR last "${first} + ${block} - 1")
  foreach(place first last)
    frame_seconds(at ${${place}})
    panic_message(reset_controllers 0xB0 79 ${at})
    set(name panic.pitch_wheel_${block}_${place})
    quarzel_host_test(${name}_render SETUP ${name}
      ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 1.6 ${CLEAN_TONE} ${SETTLED}
           --midi-event 0:90,45,64 --midi-event 0.05:E0,7F,7F ${reset_controllers} --out ${name}.wav)
    quarzel_host_test(${name} REQUIRES ${name}
      ARGS analyse ${name}.wav --expect-pitch 0.3:0.9=493.883 --expect-pitch 1.2:1.5=440 --pitch-tolerance 5)
  endforeach()
endforeach()
