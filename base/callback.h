// A handler kept by value: the event handlers of the controls and forms, the
// search's and the extraction's observers. What they hold is a lambda that
// captures a few pointers or references, so a Callback keeps it in place, in
// four words, and allows only callables that copy as plain bytes. Unlike
// std::function it never allocates, cannot throw when copied, and adds one
// small function per lambda where std::function adds two (the program's size
// counts). Calling an empty Callback does nothing.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace base {

template <class... Args>
class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}

    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_v<const F&, Args...>)
    Callback(const F& f) : invoke_(&Invoke<F>) {
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a Callback keeps only what copies as plain bytes: capture pointers or references");
        static_assert(sizeof(F) <= sizeof(storage_) && alignof(F) <= alignof(void*),
                      "a Callback keeps at most four words of captures");
        ::new (static_cast<void*>(storage_)) F(f);
    }

    explicit operator bool() const { return invoke_ != nullptr; }

    void operator()(Args... args) const {
        if (invoke_) invoke_(storage_, std::forward<Args>(args)...);
    }

private:
    template <class F>
    static void Invoke(const void* storage, Args... args) {
        (*std::launder(static_cast<const F*>(storage)))(std::forward<Args>(args)...);
    }

    alignas(void*) unsigned char storage_[4 * sizeof(void*)] = {};
    void (*invoke_)(const void*, Args...) = nullptr;
};

}  // namespace base
