#include "util/digest.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>

namespace kordal::digest {

// The mbed TLS 2.28 `_ret` entry points of each algorithm; free() zeroises the state.
struct Sha1Algorithm::Context {
  mbedtls_sha1_context state;
  Context() { mbedtls_sha1_init(&state); }
  ~Context() { mbedtls_sha1_free(&state); }
  int Start() { return mbedtls_sha1_starts_ret(&state); }
  int Update(const unsigned char* data, std::size_t length) { return mbedtls_sha1_update_ret(&state, data, length); }
  int Finish(unsigned char* out) { return mbedtls_sha1_finish_ret(&state, out); }
};

struct Md5Algorithm::Context {
  mbedtls_md5_context state;
  Context() { mbedtls_md5_init(&state); }
  ~Context() { mbedtls_md5_free(&state); }
  int Start() { return mbedtls_md5_starts_ret(&state); }
  int Update(const unsigned char* data, std::size_t length) { return mbedtls_md5_update_ret(&state, data, length); }
  int Finish(unsigned char* out) { return mbedtls_md5_finish_ret(&state, out); }
};

template <typename Algorithm>
Digest<Algorithm>::Digest() : context_(std::make_unique<typename Algorithm::Context>()) {
  ok_ = context_->Start() == 0;
}

template <typename Algorithm>
Digest<Algorithm>::~Digest() = default;

template <typename Algorithm>
bool Digest<Algorithm>::Update(const void* data, std::size_t length) {
  if (length > 0) ok_ = ok_ && context_->Update(static_cast<const unsigned char*>(data), length) == 0;
  return ok_;
}

template <typename Algorithm>
bool Digest<Algorithm>::Finish(Value* value) {
  return ok_ && context_->Finish(value->data()) == 0;
}

template <typename Algorithm>
typename Digest<Algorithm>::Value Digest<Algorithm>::Of(const void* data, std::size_t length) {
  Value value{};
  Digest digest;
  digest.Update(data, length);
  digest.Finish(&value);
  return value;
}

template class Digest<Sha1Algorithm>;
template class Digest<Md5Algorithm>;

}  // namespace kordal::digest
