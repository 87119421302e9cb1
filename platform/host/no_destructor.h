// NoDestructor<T>: a T built in place and never destroyed, for the host
// machine's services (machine.cpp, check.cpp). Code of other units that runs
// in static destructors at exit (a file still open after a run-time error
// closes through the Dos service) must still find the services there, so
// they live as long as the process does, by design; the memory goes back
// with the process.
#pragma once

#include <new>
#include <utility>

namespace platform {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &**this; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform
