# Every target of ours builds with the same strict warnings; as errors when PICRESIZE_WERROR
# is on (the presets and CI), so that a packager's compiler with new warnings still builds.
# GCC 12 takes std::string's own inlined copies for overlapping ones at -O3 (-Wrestrict on
# `"p" + std::to_string(n)` or `name = "."`, GCC bug 105651), which failed the packages'
# Release build; GCC 13 no longer does.
function(picresize_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${PICRESIZE_WERROR}>:-Werror>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
