# Read by cpack for each generator. The Debian package's Depends come from
# dpkg-shlibdeps, on the files that file(1) shows to be dynamically linked;
# without either tool cpack would pack it with no Depends at all.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-shlibdeps file)
        find_program(found_${tool} ${tool})
        if(NOT found_${tool})
            message(FATAL_ERROR "cpack -G DEB needs ${tool} to work out the package's Depends "
                                "(Debian dpkg-dev and file, which scripts/packages package installs)")
        endif()
    endforeach()
endif()
