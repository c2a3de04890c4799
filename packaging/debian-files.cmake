# Run by CPack after it has staged the install tree and before it makes the .deb: adds
# Debian's copyright, changelog.Debian.gz and lintian overrides, strips the programs as
# Debian does, and compresses the manual pages as Debian policy wants them (gzip -9n: the
# best compression, no name or time stamp inside).
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(source "${CPACK_PICRESIZE_PACKAGING_DIR}")

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
  file(CHMOD "${file}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# The newest changelog entry must be this very package, or its version reads wrong.
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(STRINGS "${source}/changelog.Debian" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_PACKAGE_NAME} \\(${version}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian starts with \"${first}\": "
                      "add an entry for ${version} at its top")
endif()

# As dh_strip does: CPack's strip leaves the compiler's notes, which nothing needs.
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed: ${status}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${doc}")
file(COPY "${source}/copyright" "${source}/changelog.Debian" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place("${doc}/changelog.Debian")
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${source}/lintian-overrides" "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
file(CHMOD "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(page IN LISTS pages)
  if(page MATCHES "/man[1-9]/[^/]+\\.[1-9]$")
    gzip_in_place("${page}")
  endif()
endforeach()
