#pragma once
// An environment variable set (or unset) for one scope of a test and put
// back as it was when the scope ends, however it ends (a failed ASSERT
// returns early): the tests after it in the process see the old value.
#include <cstdlib>
#include <optional>
#include <string>

namespace testutil {

class ScopedEnv {
public:
    // `value` null unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // What the variable held before.
    const std::string& old() const {
        static const std::string none;
        return old_ ? *old_ : none;
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testutil
