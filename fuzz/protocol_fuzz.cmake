quorle_fuzz_target(protocol_fuzz
  LIBS quorle_link nlohmann_json::nlohmann_json)
