# The core's public headers use nlohmann-json (page-call values, service scopes).
include(Json)
ostrelia_use_json(shell_core PUBLIC)
