#include "platform/sound/event_sound.h"

#include <canberra.h>

#include <mutex>

namespace kordal::sound {

namespace {

// Made on the first sound and kept: a context opens the sound device, and destroying it
// would cut off a sound that is still playing.
class Context {
 public:
  ~Context() {
    if (context_) ca_context_destroy(context_);
  }
  // Null when no context can be had; a failed attempt is not repeated.
  ca_context* Get() {
    if (!tried_) {
      tried_ = true;
      if (ca_context_create(&context_) == CA_SUCCESS && ca_context_open(context_) != CA_SUCCESS) {
        ca_context_destroy(context_);
        context_ = nullptr;
      }
    }
    return context_;
  }

 private:
  ca_context* context_ = nullptr;
  bool tried_ = false;
};

std::mutex context_mutex;

}  // namespace

bool PlayEventSound(const std::string& event_id, const std::string& description) {
  static Context context;
  std::lock_guard<std::mutex> lock(context_mutex);
  ca_context* c = context.Get();
  if (!c) return false;
  return ca_context_play(c, 0, CA_PROP_EVENT_ID, event_id.c_str(), CA_PROP_EVENT_DESCRIPTION, description.c_str(),
                         nullptr) == CA_SUCCESS;
}

}  // namespace kordal::sound
