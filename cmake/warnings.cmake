# Every target of ours builds with the same strict warnings; as errors when PICRESIZE_WERROR
# is on (the presets and CI), so that a packager's compiler with new warnings still builds.
# GCC 12 takes std::string's own inlined copies for overlapping ones at -O3 (-Wrestrict on
# `"p" + std::to_string(n)` or `name = "."`, GCC bug 105651), which failed the packages'
# Release build; GCC 13 no longer does. GCC 12 also sees a vector grown past the size it was
# built with as written out of bounds once -O3 inlines the move (-Warray-bounds on
# `bytes = {…}; bytes.insert(bytes.end(), n, v)`, a false positive that GCC 13 no longer
# gives): there it stays a warning, not an error; AddressSanitizer checks the real bounds.
function(picresize_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${PICRESIZE_WERROR}>:-Werror>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-error=array-bounds>)
endfunction()
