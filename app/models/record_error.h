#pragma once

#include <stdexcept>
#include <string>

// A back-office record could not be read: a field held a value of the wrong kind. The message
// names the key. The endpoint that was reading the reply reports it as its own failure.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
