# Sanitizers apply to the whole tree so that every library is instrumented alike.
if(PICRESIZE_SANITIZE)
  add_compile_options(-fsanitize=${PICRESIZE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PICRESIZE_SANITIZE})
endif()
