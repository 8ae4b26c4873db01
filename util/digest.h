#pragma once
// MD5 and SHA-1 digests on mbed TLS. The context is wiped when the digest is destroyed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kordal::digest {

template <typename Algorithm>
class Digest {
 public:
  using Value = std::array<uint8_t, Algorithm::kSize>;
  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  bool Update(const void* data, std::size_t length);
  // Ends the computation; false when any step failed.
  bool Finish(Value* value);

  static Value Of(const void* data, std::size_t length);

 private:
  std::unique_ptr<typename Algorithm::Context> context_;
  bool ok_ = true;
};

struct Sha1Algorithm {
  static constexpr std::size_t kSize = 20;
  struct Context;
};
struct Md5Algorithm {
  static constexpr std::size_t kSize = 16;
  struct Context;
};

extern template class Digest<Sha1Algorithm>;
extern template class Digest<Md5Algorithm>;

using Sha1 = Digest<Sha1Algorithm>;
using Md5 = Digest<Md5Algorithm>;
using Sha1Value = Sha1::Value;
using Md5Value = Md5::Value;

}  // namespace kordal::digest
