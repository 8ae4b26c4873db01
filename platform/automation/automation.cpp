#include "platform/automation/automation.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace kordal::automation {
namespace {

// No outside automation server exists on this platform: only the servers the program provides
// itself answer.
class HostRegistry : public ServerRegistry {
 public:
  ObjectPtr GetInstance(const std::string& server, bool create) override {
    return create ? CreateInstance(server) : nullptr;
  }
  ObjectPtr CreateInstance(const std::string& server) override {
    const auto found = servers.find(server);
    return found != servers.end() && found->second ? found->second() : nullptr;
  }
  bool RaiseApplicationWindow(const std::string&, const std::string&) override { return false; }

  std::map<std::string, std::function<ObjectPtr()>> servers;
};

HostRegistry host_registry;
ServerRegistry* installed_registry = nullptr;

ServerRegistry& Registry() { return installed_registry != nullptr ? *installed_registry : host_registry; }

}  // namespace

ObjectPtr GetInstance(const std::string& server, bool create) { return Registry().GetInstance(server, create); }
ObjectPtr CreateInstance(const std::string& server) { return Registry().CreateInstance(server); }
bool RaiseApplicationWindow(const std::string& title_prefix, const std::string& program) {
  return Registry().RaiseApplicationWindow(title_prefix, program);
}

void SetServerRegistry(ServerRegistry* registry) { installed_registry = registry; }

void SetHostServer(const std::string& server, std::function<ObjectPtr()> factory) {
  host_registry.servers[server] = std::move(factory);
}

ObjectPtr AsObject(const Result& result) {
  if (!result) return nullptr;
  if (const ObjectPtr* object = std::get_if<ObjectPtr>(&*result)) return *object;
  return nullptr;
}

std::string AsText(const Result& result) {
  if (!result) return {};
  if (const std::string* text = std::get_if<std::string>(&*result)) return *text;
  return {};
}

std::optional<int64_t> AsInteger(const Result& result) {
  if (!result) return std::nullopt;
  if (const int64_t* value = std::get_if<int64_t>(&*result)) return *value;
  if (const bool* flag = std::get_if<bool>(&*result)) return *flag ? 1 : 0;
  if (const double* real = std::get_if<double>(&*result)) {
    // Only a whole number that fits: a server's 3.0 is the code 3, 3.5 is no code.
    if (std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.2e18)
      return static_cast<int64_t>(*real);
  }
  return std::nullopt;
}

bool IsNull(const Result& result) {
  if (!result || std::holds_alternative<std::monostate>(*result)) return true;
  if (const ObjectPtr* object = std::get_if<ObjectPtr>(&*result)) return *object == nullptr;
  return false;
}

std::string Describe(const Variant& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "empty"; }
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    std::string operator()(int64_t number) const { return std::to_string(number); }
    std::string operator()(double number) const {
      char text[32];
      std::snprintf(text, sizeof text, "%g", number);
      return text;
    }
    std::string operator()(const std::string& text) const { return "\"" + text + "\""; }
    std::string operator()(const ObjectPtr& object) const { return object ? "<object>" : "null"; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace kordal::automation
