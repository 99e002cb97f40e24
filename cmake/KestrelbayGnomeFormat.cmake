# Which of our GNOME Shell extension's two formats a GNOME loads: "legacy"
# (imports.gi, init()) on GNOME 43 and 44, "esm" (ES modules) from 45 on.
# A package is built for one release, so the format of that release's GNOME
# is the one to put where GNOME finds system extensions.
#
# From what `gnome-shell --version` printed ("GNOME Shell 43.9") when there is
# a gnome-shell, else from /etc/debian_version ("12.8"; testing and sid say
# "forky/sid"): Debian 12 has GNOME 43, Debian 13 has 48. A release this
# cannot tell gets the format of every current GNOME.
function(kestrelbay_gnome_format_for out shell_version debian_version)
  if(shell_version MATCHES "GNOME Shell ([0-9]+)")
    set(major ${CMAKE_MATCH_1})
  elseif(debian_version MATCHES "^([0-9]+)")
    if(CMAKE_MATCH_1 LESS 13)
      set(major 43)
    else()
      set(major 48)
    endif()
  else()
    set(major 45)
  endif()
  if(major LESS 45)
    set(${out} legacy PARENT_SCOPE)
  else()
    set(${out} esm PARENT_SCOPE)
  endif()
endfunction()

# The format of the GNOME on this build host.
function(kestrelbay_gnome_format_of_host out)
  set(shell_version "")
  set(debian_version "")
  find_program(KESTRELBAY_GNOME_SHELL gnome-shell)
  mark_as_advanced(KESTRELBAY_GNOME_SHELL)
  if(KESTRELBAY_GNOME_SHELL)
    execute_process(COMMAND ${KESTRELBAY_GNOME_SHELL} --version OUTPUT_VARIABLE shell_version ERROR_QUIET
                    TIMEOUT 30)
  endif()
  if(EXISTS /etc/debian_version)
    file(READ /etc/debian_version debian_version)
  endif()
  kestrelbay_gnome_format_for(format "${shell_version}" "${debian_version}")
  set(${out} ${format} PARENT_SCOPE)
endfunction()

# cmake -DSHELL_VERSION=... -DDEBIAN_VERSION=... -P KestrelbayGnomeFormat.cmake
# prints the format for those texts: the tests read the rule from here.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kestrelbay_gnome_format_for(format "${SHELL_VERSION}" "${DEBIAN_VERSION}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${format})
endif()
