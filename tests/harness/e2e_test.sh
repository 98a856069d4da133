#!/bin/sh
# Runs one end-to-end test script with Python 3, under the shard variables
# of a sharded runner (see selftest_driver.py), as the CMake build runs it.
# Usage: e2e_test.sh SCRIPT PROGRAM...
PYTHONDONTWRITEBYTECODE=1 TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=1 exec python3 "$@"
