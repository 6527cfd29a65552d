quorle_fuzz_target(textmate_fuzz LIBS textmate)
