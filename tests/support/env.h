#pragma once
// Setting and removing environment variables in a test, on POSIX and Windows alike.
#include <cstdlib>
#include <string>

namespace plinq::testing {

// On Windows an empty value removes the variable, as the system has no empty ones.
inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// Puts a variable back as it was when the guard was made.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
  }
  ~EnvGuard() {
    if (had_)
      set_env(name_, old_);
    else
      unset_env(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace plinq::testing
