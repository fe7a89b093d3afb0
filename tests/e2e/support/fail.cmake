# Run with cmake -DWHY=... -P: a test that stands for tests which cannot run here, and fails.
message(FATAL_ERROR "${WHY}")
