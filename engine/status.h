// SPDX-License-Identifier: AGPL-3.0-or-later
// Status and Result<T>: how the module's code says that something failed,
// from engine/ up. A status is a code and a short static message; a
// Result<T> is a value or a failed status. Slots and exports map them to
// their documented values (null, 0, -1, the open codes) at the boundary, and
// nowhere else.
//
//   Result<FileHandle> file = OpenRegularForReading(path);
//   if (!file) return file.status();       // passes the failure up
//   Use(file.value());
#ifndef TOVPDF_ENGINE_STATUS_H
#define TOVPDF_ENGINE_STATUS_H

#include <type_traits>
#include <utility>

namespace tov::engine {

enum class StatusCode {
  kOk = 0,
  kInvalidArgument,  // the caller's argument is refused
  kNotFound,         // no file at the path (or it cannot be opened)
  kNotRegularFile,   // a folder, pipe, device or socket where a file was wanted
  kChanged,          // the file is no longer the one that was read
  kNeedsPassword,    // the document needs a password
  kWrongPassword,    // the password given opens nothing
  kNoPages,          // the document holds no page
  kEngine,           // the engine raised an error
  kNoMemory,         // an allocation failed
  kFileSystem,       // the file system refused (an error of the system)
  kInternal,         // anything else
};

class [[nodiscard]] Status {
 public:
  // Success.
  constexpr Status() noexcept = default;
  // A failure (or kOk) with a static message (may be null).
  constexpr Status(StatusCode code, const char* message = nullptr) noexcept
      : code_(code), message_(message) {}

  static constexpr Status Ok() noexcept { return Status(); }

  constexpr bool ok() const noexcept { return code_ == StatusCode::kOk; }
  constexpr explicit operator bool() const noexcept { return ok(); }
  constexpr StatusCode code() const noexcept { return code_; }
  // Never null: "" when the failure carries no message.
  constexpr const char* message() const noexcept { return message_ != nullptr ? message_ : ""; }

 private:
  StatusCode code_ = StatusCode::kOk;
  const char* message_ = nullptr;
};

// A T, or the status of why there is none. T must be default-constructible
// and movable (handles, pointers, small records).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) noexcept(std::is_nothrow_move_constructible_v<T>) : value_(std::move(value)) {}
  // A failure; a kOk status here is a bug of the caller and reads as kInternal.
  Result(Status status) noexcept
      : status_(status.ok() ? Status(StatusCode::kInternal, "no value") : status) {}

  bool ok() const noexcept { return status_.ok(); }
  explicit operator bool() const noexcept { return ok(); }
  const Status& status() const noexcept { return status_; }
  // The value; only when ok().
  T& value() noexcept { return value_; }
  const T& value() const noexcept { return value_; }

 private:
  Status status_;
  T value_{};
};

}  // namespace tov::engine

#endif
