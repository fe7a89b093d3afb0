// A thread with a stack of a chosen size: std::thread cannot set one.
#include <pthread.h>

#include <cstring>
#include <string>

#include "client.h"

namespace ostrelia {

namespace {

// Runs a caller's function on a new pthread with the requested stack size and waits for it to end.
// run_on_thread_with_stack sets the size on a ThreadAttributes, then passes the function's address
// through pthread_create to run_body, which calls it. A step that fails before the thread starts
// returns a Failure with the system's error text.
void* run_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attr_) == 0; }
    ~ThreadAttributes() {
        if (ok_) pthread_attr_destroy(&attr_);
    }
    // A copy would destroy the same attributes twice.
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    pthread_attr_t* get() { return ok_ ? &attr_ : nullptr; }

  private:
    pthread_attr_t attr_{};
    bool ok_ = false;
};

}  // namespace

shell::Result<> run_on_thread_with_stack(std::size_t stack_bytes,
                                         const std::function<void()>& body) {
    ThreadAttributes attributes;
    if (!attributes.get()) return shell::Failure{std::strerror(ENOMEM)};
    if (int rc = pthread_attr_setstacksize(attributes.get(), stack_bytes); rc != 0) {
        return shell::Failure{std::strerror(rc)};
    }
    pthread_t thread{};
    auto* argument = const_cast<std::function<void()>*>(&body);
    if (int rc = pthread_create(&thread, attributes.get(), run_body, argument); rc != 0) {
        return shell::Failure{std::strerror(rc)};
    }
    // The thread borrows `body` by pointer, so returning before it ends could leave it calling a
    // destroyed function.
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace ostrelia
