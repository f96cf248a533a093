// Results are OS/2 error codes: 0 for success.
#pragma once

#include <cstdint>

using ResultCode = uint32_t;

// Names the result codes that the format functions return, so that a caller can compare with
// NO_ERROR and hand a failure up unchanged.
constexpr ResultCode NO_ERROR = 0;
constexpr ResultCode ERROR_FILE_NOT_FOUND = 2;
constexpr ResultCode ERROR_PATH_NOT_FOUND = 3;
constexpr ResultCode ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr ResultCode ERROR_ACCESS_DENIED = 5;
constexpr ResultCode ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr ResultCode ERROR_INVALID_DATA = 13;
constexpr ResultCode ERROR_SEEK = 25;
constexpr ResultCode ERROR_WRITE_FAULT = 29;
constexpr ResultCode ERROR_READ_FAULT = 30;
constexpr ResultCode ERROR_GEN_FAILURE = 31;
constexpr ResultCode ERROR_SHARING_VIOLATION = 32;
// ReadEntry returns this when the read itself succeeded but gave fewer bytes than a whole record.
constexpr ResultCode ERROR_HANDLE_EOF = 38;
constexpr ResultCode ERROR_BROKEN_PIPE = 109;
constexpr ResultCode ERROR_DISK_FULL = 112;
constexpr ResultCode ERROR_NEGATIVE_SEEK = 131;
constexpr ResultCode ERROR_FILENAME_EXCED_RANGE = 206;
