#pragma once

namespace moxx {

// One process-wide object of T per library: a plain pointer, null until the library creates the
// object and stores it. The pointer is not guarded; the library sets it on its start-up thread.
// When the object is deleted (its owner, the extension manager, deletes it at shutdown) the
// pointer goes back to null, so it never dangles.
template <typename T> class Singleton {
public:
    static T* getInstance() { return instance; }

    // Stores the object made by make() unless one exists; returns the stored object. When make
    // throws, the pointer stays null.
    template <typename Make> static T* obtainInstance(Make&& make) {
        if (instance == nullptr) {
            instance = make();
            instanceBase = instance;
        }
        return instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() {
        if (instanceBase == this) {
            instance = nullptr;
            instanceBase = nullptr;
        }
    }

private:
    inline static T* instance = nullptr;
    // The same object seen as this base, recorded while it was whole.
    inline static const Singleton* instanceBase = nullptr;
};

} // namespace moxx
