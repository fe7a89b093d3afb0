# What every end-to-end test file shares: the interpreter (Debian's, stdlib only), the work folder
# of the runs and the folder that keeps their screenshots.
include_guard(GLOBAL)
set(OSTRELIA_E2E_PYTHON /usr/bin/python3)
set(OSTRELIA_E2E_WORK ${CMAKE_BINARY_DIR}/tests/e2e/work)
set(OSTRELIA_E2E_ARTIFACTS ${CMAKE_BINARY_DIR}/e2e-screenshots)
