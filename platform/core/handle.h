#pragma once
// Weak handles: everything kept across frames refers to engine things through these, so a
// reference into a scene that has ended reads as empty instead of dangling.
#include <memory>
#include <string>

#include "platform/core/errors.h"

namespace lk {

// Base of everything a handle can point at. The token dies with the object.
class Tracked {
public:
    Tracked() : life_(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    std::weak_ptr<void> life_token() const { return life_; }

private:
    std::shared_ptr<char> life_;
};

// A non-owning reference that reads as null once its target has been destroyed.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* target)  // NOLINT: implicit on purpose, assigning a pointer is the common case
    {
        reset(target);
    }
    template <class U>
    Weak(const Weak<U>& other)  // NOLINT
    {
        reset(other.get());
    }

    void reset(T* target = nullptr)
    {
        ptr_ = target;
        life_ = target ? static_cast<const Tracked*>(target)->life_token() : std::weak_ptr<void>{};
    }

    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    // True once it pointed at something that has since ended.
    bool ended() const { return ptr_ && life_.expired(); }

    bool operator==(const Weak& other) const { return get() == other.get(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

// A required reference: a weak handle whose checked access throws a SceneError when empty.
// The engine catches that error where it dispatched the callback, so the operation ends at
// the point of use with its earlier changes kept.
template <class T>
class Ref : public Weak<T> {
public:
    using Weak<T>::Weak;
    Ref() = default;
    Ref(const Weak<T>& w) : Weak<T>(w) {}  // NOLINT

    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }

    T& deref(const char* what = nullptr) const
    {
        T* p = this->get();
        if (!p)
            throw SceneError(what ? std::string(what) + ": missing reference"
                                  : std::string(this->ended() ? "reference to an ended object"
                                                              : "missing reference"));
        return *p;
    }
};

}  // namespace lk
