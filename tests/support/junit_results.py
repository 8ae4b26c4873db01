#!/usr/bin/python3
"""Lists the tests of CTest's JUnit files that have a given outcome, one name a line.

Usage: junit_results.py failed|passed FILE...
A test counts as failed when its case holds a <failure> or an <error>, as passed when it
holds neither and was not skipped. A file that does not exist is left out (a run that
ended before writing it has failed anyway).
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def outcome(case):
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        return "skipped"
    return "passed"


def main():
    wanted, files = sys.argv[1], sys.argv[2:]
    for path in files:
        if not os.path.exists(path):
            continue
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            if outcome(case) == wanted:
                print(case.get("name"))


main()
