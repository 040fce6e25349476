// The error raised when text does not have the form an exact reader asks for.
#pragma once
#include <stdexcept>
#include <string>

namespace BaseService::Utils {

/// Text that is not in the expected format (a date not matching its pattern, a number that is no
/// number). Distinct from std::invalid_argument, which stands for a missing or forbidden argument.
class FormatError : public std::runtime_error {
 public:
  /// An error with the given description.
  explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace BaseService::Utils
