// The scene loader as `littlekeys --check` runs it, on the input as a scene file's text; the
// same text is also read as a build order. Clips a scene names come from the shipped assets
// folder and stay cached across inputs, so only the first input naming a clip decodes it.
#include <cstdint>
#include <string_view>

#include "app/register.h"
#include "platform/scene/json_file.h"
#include "platform/scene/loader.h"

namespace {

struct Setup {
    lk::Registry registry;
    lk::ClipLibrary clips{LK_SOURCE_DIR "/assets"};
    Setup() { lk::register_all_types(registry); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fault is a message; anything else escaping (an exception, a crash) is a finding.
    (void)lk::check_scene_text(text, "fuzz.json", setup.registry, setup.clips);
    try {
        (void)lk::SceneFiles::parse_list(lk::parse_json_text(text, "build.json"), "build.json");
    } catch (const lk::LoadError&) {
    }
    return 0;
}
