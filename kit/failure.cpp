/*
 * Gives a failure's user text, with `error` 0 selecting `what`.
 */
#include "kit/failure.h"

#include <cstring>

namespace vorline::kit {

std::string Failure::reason() const { return error != 0 ? std::strerror(error) : what; }

}  // namespace vorline::kit
