# Run by CPack after it has staged each component's install tree and before it makes the
# .debs: adds to each package Debian's copyright, changelog.Debian.gz and lintian overrides
# (packaging/PACKAGE.lintian-overrides, where there is one), strips the programs as Debian
# does, and compresses the manual pages as Debian policy wants them (gzip -9n: the best
# compression, no name or time stamp inside).
set(source "${CPACK_PICRESIZE_PACKAGING_DIR}")

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${status}")
  endif()
  file(CHMOD "${file}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# The newest changelog entry must be this very version of the source, or the packages'
# versions read wrong.
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(STRINGS "${source}/changelog.Debian" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_DEBIAN_PACKAGE_SOURCE} \\(${version}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian starts with \"${first}\": "
                      "add an entry for ${version} at its top")
endif()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT package OR NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "component ${component}: no package name or no staged tree at ${root}")
  endif()
  set(doc "${root}/share/doc/${package}")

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
  if(EXISTS "${source}/${package}.lintian-overrides")
    file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
    file(COPY_FILE "${source}/${package}.lintian-overrides" "${root}/share/lintian/overrides/${package}")
    file(CHMOD "${root}/share/lintian/overrides/${package}"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  file(GLOB_RECURSE pages "${root}/share/man/*")
  foreach(page IN LISTS pages)
    if(page MATCHES "/man[1-9]/[^/]+\\.[1-9]$")
      gzip_in_place("${page}")
    endif()
  endforeach()
endforeach()
