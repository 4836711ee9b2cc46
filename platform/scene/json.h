#pragma once
// The JSON library, for the files that build or take apart JSON values themselves. Headers
// that behaviours include stay without it (see type_info.h).
#include <string>

#include <nlohmann/json.hpp>

namespace lk {

using Json = nlohmann::json;

// Shortest decimal form of a single-precision value, so 0.1f prints as 0.1; null when not finite.
Json json_float(float v);
// The same as text, in the form std::to_chars gives (the browser's library has no
// floating-point to_chars): "0.1", "100", "1e+10", "-0".
std::string shortest_float_text(float v);

}  // namespace lk
