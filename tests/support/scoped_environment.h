#pragma once

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarkelo::testing {

// Sets an environment variable for a test's length (the processes it starts inherit it) and puts
// the old value back at the end.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The process's time zone for a test's length: TZ set and read again by the C library, so that
// local days and hours are counted in `zone`.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        tz_.emplace("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        tz_.reset();  // the old zone back before the library reads it again
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<ScopedEnvironment> tz_;
};

}  // namespace tarkelo::testing
