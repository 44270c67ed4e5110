#!/usr/bin/env bash
# Lists each test that was skipped, and why, after ctest's summary, which
# names a skipped test but never shows its output, where the reason is.
# ctest runs it in the build folder once the tests have run
# (CTestCustom.cmake), and it reads the log ctest is writing there: each
# test's output, and whether ctest found in it the line of a skip, which
# GoogleTest prints after the reason and a shell test prints with it:
#
#   /path/cases_test.cpp:670: Skipped
#   standard output's faults are the host's
#   [  SKIPPED ] Cases.TheRunGoesOnWhenTheTAPsReaderGoes (0 ms)
#
#   [  SKIPPED ] no private mount namespace here
#
# It fails nothing: a log it cannot read lists nothing.
#   usage: skipped.sh [LOG]   (LOG: Testing/Temporary/LastTest.log.tmp)
log="${1:-Testing/Temporary/LastTest.log.tmp}"
[[ -r "$log" ]] || exit 0
awk '
    # A test: its name, then its output between "Output:" and a line of
    # dashes, and "<end of output>"; ctest says after it why it passed.
    /^[0-9]+\/[0-9]+ Testing: / {
        name = $0
        sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
        why = ""; said = ""; ingtest = 0; done = 0
        next
    }
    /^Output:$/ { getline; output = 1; next }
    output && $0 == "<end of output>" { output = 0; next }
    output {
        if (done)
            next
        if (ingtest) {
            if ($0 ~ /^\[  SKIPPED \]/)
                done = 1
            else if ($0 != "")
                why = why (why == "" ? "" : " ") $0
        } else if ($0 ~ /: Skipped$/) {
            ingtest = 1
        } else if (said == "" && index($0, "[  SKIPPED ] ") == 1) {
            said = substr($0, 14)
        }
        next
    }
    /^Skip regular expression found in output/ {
        if (why == "")
            why = said == "" ? "(no reason given)" : said
        skipped[++n] = name ": " why
    }
    END {
        if (!n)
            exit
        print ""
        print "The tests skipped, and why:"
        for (i = 1; i <= n; i++)
            print "\t" skipped[i]
    }
' "$log" || true
