#pragma once
// While a demo tune plays, the keys it plays light up in time, so a child can follow it (the
// keys stay locked). The asset tool writes each demo clip's notes beside it (demo/x.json for
// demo/x.ogg: key, attack and release in seconds of the clip).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/json.h"
#include "platform/scene/registry.h"

namespace lk {

class AutoPlay;

struct DemoNote {
    std::string key;  // a key name of app/playing/keys.h
    double on = 0, off = 0;
};

// The notes of a demo clip's file, parsed; throws LoadError ("file: notes[3]: ...") on a fault.
std::vector<DemoNote> demo_notes(const Json& doc, const std::string& name);

// On the object whose children are the demo chain's elements; `keyboard` holds the keys.
class DemoLights final : public Behaviour {
public:
    LK_KIND(DemoLights)
    Ref<SceneObject> keyboard;

    void start() override;
    void update() override;
    void end() override;
    static void describe(TypeBuilder<DemoLights>& b);

private:
    void light(const std::vector<std::string>& keys);

    std::unordered_map<const AutoPlay*, std::vector<DemoNote>> notes_;
    std::vector<std::string> lit_;  // the keys lit now
    std::vector<std::string> now_;  // the keys to light this frame
};

}  // namespace lk
