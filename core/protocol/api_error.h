// The one failure type of the store service's transport: its message is
// already the Italian text the user sees.
#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace lumaro::protocol {

class ApiError : public std::runtime_error {
 public:
  ApiError(const std::string& message, int status, std::optional<boost::json::value> body = std::nullopt)
      : std::runtime_error(message), status_(status), body_(std::move(body)) {}

  const char* name() const { return "ApiError"; }
  int status() const { return status_; }  // 0 when no response was received
  const std::optional<boost::json::value>& body() const { return body_; }

 private:
  int status_;
  std::optional<boost::json::value> body_;
};

}  // namespace lumaro::protocol
