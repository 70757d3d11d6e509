#pragma once
// "The current X for this scope": a pointer the program's routines reach
// their state through, set for a scope's lifetime and put back however the
// scope is left (unwinding included, when the program ends from inside).

#include <utility>

namespace rt {

// Makes `value` current through `slot` and restores the previous value.
template <typename T>
class CurrentScope {
public:
    CurrentScope(T*& slot, T& value) : slot_(slot), previous_(slot) { slot_ = &value; }
    ~CurrentScope() { slot_ = previous_; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    T*& slot_;
    T* previous_;
};

// A fresh value owned by the scope, current for its lifetime.
template <typename T>
class OwnedCurrentScope {
public:
    template <typename... Args>
    explicit OwnedCurrentScope(T*& slot, Args&&... args)
        : value_(std::forward<Args>(args)...), current_(slot, value_) {}
    T& get() { return value_; }

private:
    T value_;
    CurrentScope<T> current_;
};

}  // namespace rt
