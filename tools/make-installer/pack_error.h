// The one error of the packer: a text for the distributor, printed after
// "make-installer: ". Every refusal and every failed step raises it; nothing
// is written to the output path then.
#pragma once

#include <stdexcept>
#include <string>

class EPackError : public std::runtime_error {
public:
    explicit EPackError(const std::string& message) : std::runtime_error(message) {}
};
