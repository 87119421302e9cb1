// The environment's values for the kit; see env.h.
#include "kit/core/env.h"

#include "platform/services.h"

namespace kit {

Text<255> EnvValue(std::string_view name) {
  auto v = platform::dos().GetEnv(name);
  return v ? Text<255>(*v) : Text<255>();
}

}  // namespace kit
