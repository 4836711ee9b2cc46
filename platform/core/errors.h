#pragma once
#include <stdexcept>
#include <string>

namespace lk {

// A required scene reference, component or child was missing when an operation needed it.
// Thrown at the point of use and caught where the engine calls into a behaviour (App::guard).
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A scene or data file that cannot be used, reported as "file: object path: field: what".
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lk
