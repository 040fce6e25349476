# Refuses preference cipher settings that would leave the player's data readable: a salt under 8
# bytes makes every enciphering fail, so entries are stored in plain text, and an empty password is
# no secret at all. Also runs on its own (cmake -P) for the tests.
string(LENGTH "${PAILTAP_PREFS_SALT}" _pailtapSaltBytes)
if(_pailtapSaltBytes LESS 8)
  message(FATAL_ERROR "PAILTAP_PREFS_SALT must be at least 8 bytes (UTF-8); it is ${_pailtapSaltBytes}")
endif()
if("${PAILTAP_PREFS_PASSWORD}" STREQUAL "")
  message(FATAL_ERROR "PAILTAP_PREFS_PASSWORD must not be empty")
endif()
