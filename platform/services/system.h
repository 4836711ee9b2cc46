#pragma once
#include <string>
#include <string_view>

namespace lk {

// Hands a web address to the system's browser (xdg-open). The address goes to the program
// as one argument, never through a shell. Returns false if no opener could be started.
bool open_in_system_browser(std::string_view address, std::string* error = nullptr);

}  // namespace lk
