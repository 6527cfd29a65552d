quorle_fuzz_target(protocol_fuzz
  SOURCES
    ${PROJECT_SOURCE_DIR}/src/protocol.cpp
    ${PROJECT_SOURCE_DIR}/src/protocol_framing.cpp
    ${PROJECT_SOURCE_DIR}/src/json_value.cpp
    ${PROJECT_SOURCE_DIR}/src/error.cpp
    ${PROJECT_SOURCE_DIR}/src/utf8.cpp
  LIBS termui nlohmann_json::nlohmann_json)
