# SPDX-License-Identifier: GPL-2.0-or-later
# Warnings for our own targets; the drawing core also builds without
# exceptions or RTTI, since it has neither.
function(vortiga_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion)
endfunction()

function(vortiga_core_flags target)
  vortiga_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  if(WIN32)
    # SSE2, which every Windows since 8 requires, lets the beam and ring steps
    # vectorise. The player may call us with the stack only 4-byte aligned,
    # as the 32-bit Windows convention allows, so a function that spills
    # vectors realigns its own frame.
    target_compile_options(${target} PRIVATE -msse2 -mincoming-stack-boundary=2)
  endif()
endfunction()
