# Sanitizers apply to the whole tree so that every library is instrumented alike.
if(PICRESIZE_SANITIZE)
  add_compile_options(-fsanitize=${PICRESIZE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PICRESIZE_SANITIZE})
endif()

# The fuzz build gives libFuzzer coverage feedback from every library of ours, not only from
# the small fuzz targets; the targets alone link libFuzzer itself (fuzz/CMakeLists.txt).
if(PICRESIZE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The libFuzzer targets need clang (the fuzz preset sets clang++).")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
