# Every target of ours builds with the same strict warnings; as errors when PICRESIZE_WERROR
# is on (the presets and CI), so that a packager's compiler with new warnings still builds.
function(picresize_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${PICRESIZE_WERROR}>:-Werror>)
endfunction()
