#pragma once
// Computer keys that act as a finger tapping an object of the scene: the app chooses them and
// hands them to a backend that has a keyboard. A key is named by the character it carries in
// the US layout ('a', ';'), which stands for its place on the keyboard in any layout.
#include <string>
#include <vector>

namespace lk {

struct KeyBinding {
    char key = 0;
    std::string object;  // the name of an object in the scene
};
using KeyMap = std::vector<KeyBinding>;

}  // namespace lk
