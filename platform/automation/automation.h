#pragma once
// The automation facade: objects of an outside automation server (a calibration tool, a word
// processor), created by the server's registered name, whose properties are read and written
// and whose methods are called by name with variant arguments.
//
// Objects come from the installed server registry. The host's registry holds no outside server
// on Linux: GetInstance and CreateInstance return null, so callers behave as when the server is
// not installed, except for the servers the program provides itself (SetHostServer; the Word
// report's .docx writer). Tests install a FakeAutomation (platform/automation/
// fake_automation.h) in its place.
//
// Results: a member call that fails (no such member, the server refused it) gives nullopt; a
// member that answers "nothing" gives an empty Variant (std::monostate) or a null object.
// Callers treat all three as "nothing" where they only test for one.
//
// Threads: objects are used on the thread that created them (the GUI thread); the registry
// pointer is set before any use and read without a lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kordal::automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
using Variant = std::variant<std::monostate, bool, int64_t, double, std::string, ObjectPtr>;
using Arguments = std::vector<Variant>;
using Result = std::optional<Variant>;

class Object {
 public:
  virtual ~Object() = default;
  // A property, with `arguments` for an indexed one ("Item" with its index).
  virtual Result GetProperty(const std::string& name, const Arguments& arguments) = 0;
  // False when the server refused the value.
  virtual bool PutProperty(const std::string& name, const Variant& value) = 0;
  virtual Result CallMethod(const std::string& name, const Arguments& arguments) = 0;

  Result GetProperty(const std::string& name) { return GetProperty(name, {}); }
};

class ServerRegistry {
 public:
  virtual ~ServerRegistry() = default;
  // The running instance of `server`; with `create`, a new instance when none runs. Null when
  // the server is not registered or does not answer.
  virtual ObjectPtr GetInstance(const std::string& server, bool create) = 0;
  // Always a new instance of `server`; null as above.
  virtual ObjectPtr CreateInstance(const std::string& server) = 0;
  // Brings the top-level window of the server's running application to the front: the last
  // window (in stacking order) whose title begins with `title_prefix` and whose program file is
  // named `program`. False, changing nothing, when there is none.
  virtual bool RaiseApplicationWindow(const std::string& title_prefix, const std::string& program) = 0;
};

// Through the installed registry (the host's by default).
ObjectPtr GetInstance(const std::string& server, bool create);
ObjectPtr CreateInstance(const std::string& server);
bool RaiseApplicationWindow(const std::string& title_prefix, const std::string& program);

// A server the program provides itself in the host's registry: every GetInstance (with
// `create`) and CreateInstance of `server` gives a new object of `factory` (null when it cannot
// make one). GetInstance without `create` finds none running. An empty factory removes it.
void SetHostServer(const std::string& server, std::function<ObjectPtr()> factory);

// test seam: replaces the host's registry; null restores it. The caller keeps `registry` alive
// while it is installed.
void SetServerRegistry(ServerRegistry* registry);

// Reading results: null for a failed call, an empty value or a value of another kind.
ObjectPtr AsObject(const Result& result);
// The text; empty for anything but a text.
std::string AsText(const Result& result);
// A whole number (an integer, a boolean, or a double without a fraction); nullopt otherwise.
std::optional<int64_t> AsInteger(const Result& result);
// True for a failed call, an empty value and a null object.
bool IsNull(const Result& result);

// A readable form of a value for logs: texts quoted, numbers as written, objects "<object>".
std::string Describe(const Variant& value);

}  // namespace kordal::automation
