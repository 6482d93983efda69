#pragma once

#include <memory>

// Objects that the plug-in makes when they are first asked for and keeps until it is unloaded. They go
// after the class library's shutdown, newest first; the runtime's own statics would go before it.
class FirstUseObject {
public:
    virtual ~FirstUseObject() = default;
    FirstUseObject* next = nullptr;
};

template <class T> class FirstUseHolder final : public FirstUseObject {
public:
    T object;
};

// Keeps the object until DestroyFirstUseObjects; callable from any thread.
void KeepUntilUnload(std::unique_ptr<FirstUseObject> object);
// Destroys every kept object, the newest first (the module's detach calls it).
void DestroyFirstUseObjects();

// A new object that lives until unload.
template <class T> T& MakeUntilUnload() {
    auto holder = std::make_unique<FirstUseHolder<T>>();
    T& object = holder->object;
    KeepUntilUnload(std::move(holder));
    return object;
}

// The one object of type T (one per Tag), made on first use under the runtime's one-time
// initialisation and kept until unload.
template <class T, class Tag = T> T& FirstUse() {
    static T& object = MakeUntilUnload<T>();
    return object;
}
