// Internal to io: why a picture decoder did or did not deliver a picture, so
// that a caller can tell a picture beyond the size cap or a lack of memory
// from a file that is no picture. The public readers fold every failure into
// their own result (false, an empty image).
#pragma once

namespace tavrel::detail {

enum class DecodeStatus {
  kDecoded,      // the picture was delivered
  kUndecodable,  // not of the format, unreadable, corrupt, truncated or an unsupported variant
  kTooLarge,     // its header claims a picture beyond the size cap (limits.h)
  kOutOfMemory,  // memory ran out while decoding
};

}  // namespace tavrel::detail
