#pragma once
// A fault in one field's value. It carries where inside the value the fault lies as parts
// ("[2]", ".target"), each added by the list or object it passes on its way out, so the
// loader can name the field exactly without taking a message apart.
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace lk {

class FieldError : public std::exception {
public:
    explicit FieldError(std::string reason);

    // Called while unwinding: the part of the value the fault was found in.
    FieldError& at_index(size_t index);
    FieldError& at_key(const std::string& key);

    // The parts from the outermost in: {"[2]", ".target"}.
    std::vector<std::string> parts() const;
    // The parts as one suffix of the field's name: "[2].target", "" for the value itself.
    std::string place() const;
    const std::string& reason() const { return reason_; }
    // "[2].target: no object at path 'X'", or the reason alone.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    void add(std::string part);

    std::vector<std::string> inner_first_;  // in the order they were added
    std::string reason_;
    std::string what_;
};

}  // namespace lk
