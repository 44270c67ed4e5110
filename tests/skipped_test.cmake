# Fails unless ctest shows a test that cannot run as skipped, and lists it
# with why once the tests have run: a test of GoogleTest's and one of
# add_test's in the suite of BUILD carry the skip line, and a suite made in
# SCRATCH of a GoogleTest test that is skipped (SKIPS), a shell test that
# is and one that fails, all with that line, shows the two skipped, and
# after its summary the list of skipped.sh names those two with why.
#   usage: cmake -DCTEST=ctest -DBUILD=DIR -DSKIPS=skips -DSCRATCH=DIR -P skipped_test.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/suite" "${SCRATCH}/made")

# The suite's own tests, seen from a folder of their own, for ctest writes
# its log in the folder it runs, and the suite's is being written.
file(WRITE "${SCRATCH}/suite/CTestTestfile.cmake" "subdirs([==[${BUILD}]==])\n")
execute_process(COMMAND "${CTEST}" -N --show-only=json-v1
                        -R "^(OutName\\.FirstDotAnywhereEndsTheBase|tests\\.SkippedTestsAreListedWithWhy)$"
                WORKING_DIRECTORY "${SCRATCH}/suite" OUTPUT_VARIABLE json RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ctest cannot list the suite's tests in ${BUILD}")
endif()
string(JSON count LENGTH "${json}" tests)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "the suite in ${BUILD} shows ${count} of the 2 tests asked for, one of "
                        "unit_test's and this one: is it built whole?")
endif()
set(skip "")
foreach(i 0 1)
    string(JSON name GET "${json}" tests ${i} name)
    string(JSON properties GET "${json}" tests ${i} properties)
    string(JSON last LENGTH "${properties}")
    math(EXPR last "${last} - 1")
    set(found "")
    foreach(k RANGE ${last})
        string(JSON property GET "${properties}" ${k} name)
        if(property STREQUAL "SKIP_REGULAR_EXPRESSION")
            string(JSON found GET "${properties}" ${k} value 0)
        endif()
    endforeach()
    if(found STREQUAL "")
        message(FATAL_ERROR "${name} has no SKIP_REGULAR_EXPRESSION: ctest would show it passed")
    elseif(NOT skip STREQUAL "" AND NOT found STREQUAL skip)
        message(FATAL_ERROR "${name} is skipped on another line than the other test")
    endif()
    set(skip "${found}")
endforeach()

# A suite of three, each with that line as its skip, and the suite's
# CTestCustom.cmake, which runs skipped.sh.
set(tests "Skips.SayingWhy;shell.Skips;shell.Fails")
file(WRITE "${SCRATCH}/made/CTestTestfile.cmake"
     "add_test(Skips.SayingWhy [==[${SKIPS}]==] --gtest_filter=Skips.SayingWhy)\n"
     "add_test(shell.Skips sh -c [==[echo a line first; echo '[  SKIPPED ] no widget here']==])\n"
     "add_test(shell.Fails sh -c [==[echo 'it Skipped: nothing'; exit 1]==])\n"
     "set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION [==[${skip}]==])\n")
file(COPY "${BUILD}/CTestCustom.cmake" DESTINATION "${SCRATCH}/made")
execute_process(COMMAND "${CTEST}" --output-on-failure WORKING_DIRECTORY "${SCRATCH}/made"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status EQUAL 0)
    message(FATAL_ERROR "the suite passed though a test failed:\n${out}")
endif()
foreach(shown "Skips\\.SayingWhy \\.+\\*\\*\\*Skipped" "shell\\.Skips \\.+\\*\\*\\*Skipped"
              "shell\\.Fails \\.+\\*\\*\\*Failed"
              "\nThe tests skipped, and why:\n\tSkips\\.SayingWhy: no widget here, nor a gadget\n\tshell\\.Skips: no widget here\n[^\t]")
    if(NOT out MATCHES "${shown}")
        message(FATAL_ERROR "ctest did not show ${shown}:\n${out}")
    endif()
endforeach()
message(STATUS "the two skipped tests were shown skipped and listed with why")
