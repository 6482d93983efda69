#pragma once

#include <utility>

// Holds one reference to a reference-counted interface.
template <class T> class CRefPtr {
public:
    CRefPtr() : m_p(nullptr) {}
    // Adopts a reference the caller already owns (an object handed out with its AddRef done).
    static CRefPtr Adopt(T* p) {
        CRefPtr holder;
        holder.m_p = p;
        return holder;
    }
    // Takes a reference of its own.
    explicit CRefPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    CRefPtr(const CRefPtr& other) : m_p(other.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    CRefPtr(CRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~CRefPtr() {
        if (m_p)
            m_p->Release();
    }
    CRefPtr& operator=(const CRefPtr& other) {
        CRefPtr copy(other);
        swap(copy);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept {
        CRefPtr taken(std::move(other));
        swap(taken);
        return *this;
    }
    void swap(CRefPtr& other) noexcept { std::swap(m_p, other.m_p); }
    void Reset() { CRefPtr().swap(*this); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator!() const { return m_p == nullptr; }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(m_p, nullptr); }

private:
    T* m_p;
};
