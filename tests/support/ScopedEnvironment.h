// Test support: sets an environment variable for one test, or one block of it, and puts the
// earlier state back afterwards.
//
// Usage:
//   travik::test::ScopedEnvironment device("ZEVOZOZU_DEVICE", "dummy:?cpi=1000");
//   travik::test::ScopedEnvironment noDisplay("DISPLAY", std::nullopt);  // unset meanwhile
//
// setenv and getenv are not thread-safe: use it only while the test runs no other thread that
// reads the environment. Header-only, so that no test folder gains a translation unit without
// tests.
#ifndef TRAVIK_TESTS_SUPPORT_SCOPEDENVIRONMENT_H
#define TRAVIK_TESTS_SUPPORT_SCOPEDENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace travik::test {

class ScopedEnvironment {
public:
    // Sets `name` to `value`, or removes it for std::nullopt, until destruction.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    // The same with a C string; a null pointer removes the variable.
    ScopedEnvironment(std::string name, const char* value)
        : ScopedEnvironment(std::move(name),
                            value ? std::optional<std::string>(value) : std::nullopt) {}

    // Puts back the earlier value, or the absence of one.
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace travik::test

#endif
