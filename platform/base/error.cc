/*
 * Builds a Failure, composing its what() text once as "source: description (number)", which what()
 * then returns.
 */
#include "platform/base/error.h"

#include <utility>

namespace velmori {

Failure::Failure(int number, std::string source, std::string description)
    : number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      what_(source_ + ": " + description_ + " (" + std::to_string(number_) + ")") {}

}  // namespace velmori
