#pragma once
// A model built from the defaults with an empty environment and a stopped
// clock, so deadlines are tested by advancing time, never by sleeping.

#include "base/env.hpp"
#include "model/model.hpp"

inline model::AppModel frozen_model() {
  env::ScopedFake fake;
  model::AppModel m;
  m.clock.freeze();
  return m;
}
