# Warnings for our own targets; the drawing core also builds without
# exceptions or RTTI, since it has neither.
function(vortiga_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion)
endfunction()

function(vortiga_core_flags target)
  vortiga_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
endfunction()
