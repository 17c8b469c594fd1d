"""How every runner in tests/ ends: one closing line 'N passed, N failed'
and its exit status, which fails a run with a failure and a run that
checked nothing, such as a case filter that matches no case."""


def finish(results, what=None):
    """results: True or False for each case or check that ran. Prints the
    closing line (after 'what: ' when given) and returns the exit status."""
    if not results:
        print("FAIL: no case ran; a run that checks nothing passes nothing", flush=True)
    failed = results.count(False)
    print("%s%d passed, %d failed" % (what + ": " if what else "", len(results) - failed, failed), flush=True)
    return 1 if failed or not results else 0
