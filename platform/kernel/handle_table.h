// Generation-checked handle tables. A handle packs a table tag, a slot index and the slot's generation,
// so a closed handle never names the next object put in its slot, and handles of different tables
// (kernel objects, sockets, windows, GDI objects) never coincide.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace fw {

// Tables are made once and never destroyed (see Immortal below): statics of other modules close
// their handles while the process exits.
template <class T> class HandleTable {
public:
    explicit HandleTable(uint8_t tag) : tag_(tag) {}

    // Stores the object and returns its handle value (never 0, never all ones).
    uint64_t Insert(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> guard(mutex_);
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return Encode(index, slot.generation);
    }

    std::shared_ptr<T> Find(uint64_t handle) const {
        std::lock_guard<std::mutex> guard(mutex_);
        const Slot* slot = Locate(handle);
        return slot ? slot->object : nullptr;
    }

    // The object as a U, or null when the handle is dead or names another kind. Polled calls go
    // through here: one reference is taken, and a final kind is told by its type alone.
    template <class U> std::shared_ptr<U> FindAs(uint64_t handle) const {
        std::lock_guard<std::mutex> guard(mutex_);
        const Slot* slot = Locate(handle);
        if (!slot)
            return nullptr;
        U* object;
        if constexpr (std::is_final_v<U>)
            object = typeid(*slot->object) == typeid(U) ? static_cast<U*>(slot->object.get()) : nullptr;
        else
            object = dynamic_cast<U*>(slot->object.get());
        return object ? std::shared_ptr<U>(slot->object, object) : nullptr;
    }

    // Takes the object out; the slot's generation moves on, so the old handle is dead from now on.
    std::shared_ptr<T> Remove(uint64_t handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        Slot* slot = const_cast<Slot*>(Locate(handle));
        if (!slot)
            return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        slot->generation = (slot->generation + 1) & kGenerationMask;
        if (slot->generation == 0)
            slot->generation = 1;
        free_.push_back(static_cast<uint32_t>(slot - slots_.data()));
        return object;
    }

    template <class F> void ForEach(F&& visit) const {
        std::vector<std::shared_ptr<T>> live;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            for (const Slot& slot : slots_)
                if (slot.object)
                    live.push_back(slot.object);
        }
        for (auto& object : live)
            visit(object);
    }

private:
    static constexpr uint64_t kGenerationMask = 0xFFFFFF;
    struct Slot {
        uint64_t generation = 1;
        std::shared_ptr<T> object;
    };

    // Layout: tag (8 bits) | generation (24 bits) | index + 1 (32 bits).
    uint64_t Encode(uint32_t index, uint64_t generation) const {
        return ((uint64_t(tag_) << 56) | (generation << 32) | (uint64_t(index) + 1));
    }
    const Slot* Locate(uint64_t handle) const {
        if ((handle >> 56) != tag_)
            return nullptr;
        uint64_t generation = (handle >> 32) & kGenerationMask;
        uint64_t indexPlusOne = handle & 0xFFFFFFFF;
        if (indexPlusOne == 0 || indexPlusOne > slots_.size())
            return nullptr;
        const Slot& slot = slots_[indexPlusOne - 1];
        if (slot.generation != generation || !slot.object)
            return nullptr;
        return &slot;
    }

    uint8_t tag_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Tags of the platform's tables.
enum HandleTag : uint8_t {
    kKernelTag = 0x11,
    kSocketTag = 0x22,
    kWindowTag = 0x33,
    kGdiTag = 0x44,
    kModuleTag = 0x55,
    kGlobalTag = 0x66,
};

// A process-lifetime object, deliberately never destroyed, so it outlives every static that uses it.
template <class T, class... Args> T& Immortal(Args&&... args) {
    static T* object = new T(std::forward<Args>(args)...);
    return *object;
}

} // namespace fw
