// A failure whose message is already the Italian text the user sees, for the
// cases that are not an ApiError.
#pragma once

#include <stdexcept>
#include <string>

namespace lumaro::protocol {

class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumaro::protocol
