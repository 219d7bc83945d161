// What a step that can fail gives back: its value, or the reason there is
// none in words a user reads ("no such file or directory", "the picture is
// too large (...)"). Readers, the converter, the writers and the key script
// parser all answer this way, so a caller checks one thing and passes the
// reason on unchanged.
//
//   result::Result<Image> read = DecodePng(bytes);
//   if (!read) return result::Fail(read.Error());
//   Use(*read);
//
// Result<void> is the answer of a step with no value (a file written).
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace result {

// The reason a step failed; made by Fail, taken by any Result.
struct Failure {
    std::string Why;
};

inline Failure Fail(std::string why) {
    return Failure{std::move(why)};
}

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.Why)) {}

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // The value; only when Ok().
    T& operator*() & {
        assert(value_);
        return *value_;
    }
    const T& operator*() const& {
        assert(value_);
        return *value_;
    }
    T&& operator*() && {
        assert(value_);
        return std::move(*value_);
    }
    T* operator->() {
        assert(value_);
        return &*value_;
    }
    const T* operator->() const {
        assert(value_);
        return &*value_;
    }

    // Why there is no value; empty when Ok().
    const std::string& Error() const { return error_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : ok_(false), error_(std::move(failure.Why)) {}

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Why the step failed; empty when Ok().
    const std::string& Error() const { return error_; }

  private:
    bool ok_ = true;
    std::string error_;
};

}  // namespace result
