"""How every runner in tests/ picks its cases and ends: RIVO_TEST_ONLY=REGEX
runs only the cases whose names it matches (searched, as re.search does);
the run closes with one line 'N passed, N failed' and an exit status that
fails a run with a failure and a run that checked nothing."""
import os
import re

# The exit status of a runner whose cases RIVO_TEST_ONLY all leaves out, so
# that a stage of several runners can tell a runner that had nothing to run
# from one that failed, and fail only when none of them ran a case.
NONE_SELECTED = 5


def selected(name):
    return re.search(os.environ.get("RIVO_TEST_ONLY", ""), name) is not None


def finish(results, what=None):
    """results: True or False for each case or check that ran. Prints the
    closing line (after 'what: ' when given) and returns the exit status."""
    failed = results.count(False)
    print("%s%d passed, %d failed" % (what + ": " if what else "", len(results) - failed, failed), flush=True)
    if not results and os.environ.get("RIVO_TEST_ONLY"):
        print("RIVO_TEST_ONLY=%r selects none of the cases" % os.environ["RIVO_TEST_ONLY"], flush=True)
        return NONE_SELECTED
    if not results:
        print("FAIL: no case ran; a run that checks nothing passes nothing", flush=True)
        return 1
    return 1 if failed else 0
