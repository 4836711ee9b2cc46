#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/app.h"

namespace lk {

// An event of a control: the calls bound in the scene file run first, in file order, then
// the listeners that code added, in the order they were added. Each call is dispatched on
// its own, so a scene error in one does not keep the others from running.
template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    void bind(std::string label, Fn fn) { bindings_.push_back({std::move(label), std::move(fn)}); }
    void listen(Fn fn) { listeners_.push_back({"listener", std::move(fn)}); }

    size_t binding_count() const { return bindings_.size(); }
    size_t listener_count() const { return listeners_.size(); }
    const std::string& binding_label(size_t i) const { return bindings_[i].label; }

    void invoke(App& app, Args... args) const
    {
        // Index loops: a call may add listeners, which then run from the next invocation.
        const size_t nb = bindings_.size(), nl = listeners_.size();
        for (size_t i = 0; i < nb; ++i)
            app.guard(bindings_[i].label, [&] { bindings_[i].fn(args...); });
        for (size_t i = 0; i < nl; ++i)
            app.guard(listeners_[i].label, [&] { listeners_[i].fn(args...); });
    }

private:
    struct Call {
        std::string label;
        Fn fn;
    };
    std::vector<Call> bindings_;
    std::vector<Call> listeners_;
};

}  // namespace lk
