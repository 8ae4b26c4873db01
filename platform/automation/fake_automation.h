#pragma once
// A scriptable stand-in for automation servers, installed with SetServerRegistry in tests of
// every client (the VISION channel selection, the Word report).
//
// A test adds a server by name (its instance is one FakeObject) and gives objects their
// properties and methods: fixed values or callables of the arguments. Every call through the
// facade is logged in order as "<label>.<member>(<arguments>)" or "GetInstance(...)",
// "CreateInstance(...)", "RaiseApplicationWindow(...)", arguments as Describe writes them.
// Any member or server can be made to fail: the call is logged and gives nullopt (or null,
// false). A member that an object was not given fails as an unknown member does.
//
// One thread, as the facade.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace kordal::automation {

class FakeAutomation;

class FakeObject : public Object {
 public:
  using Answer = std::function<Result(const Arguments& arguments)>;

  FakeObject(FakeAutomation& automation, std::string label);
  const std::string& label() const { return label_; }

  // The property's value whatever the arguments.
  void SetProperty(const std::string& name, Variant value);
  // The property's value computed from its arguments ("Item" by index).
  void SetPropertyAnswer(const std::string& name, Answer answer);
  void SetMethod(const std::string& name, Variant result);
  void SetMethodAnswer(const std::string& name, Answer answer);
  // The value a PutProperty call gave the property last, if any.
  std::optional<Variant> PutValue(const std::string& name) const;

  Result GetProperty(const std::string& name, const Arguments& arguments) override;
  bool PutProperty(const std::string& name, const Variant& value) override;
  Result CallMethod(const std::string& name, const Arguments& arguments) override;
  using Object::GetProperty;

 private:
  Result Answered(const std::map<std::string, Answer>& members, const std::string& name, const Arguments& arguments);

  FakeAutomation& automation_;
  std::string label_;
  std::map<std::string, Answer> properties_;
  std::map<std::string, Answer> methods_;
  std::map<std::string, Variant> put_values_;
};

class FakeAutomation : public ServerRegistry {
 public:
  // The server's instance: GetInstance and CreateInstance both give this object.
  std::shared_ptr<FakeObject> AddServer(const std::string& server);
  // An object to hand out as a property's or method's value; `label` names it in the log.
  std::shared_ptr<FakeObject> NewObject(const std::string& label);
  // Failures: a member "<label>.<member>", or every instance request for a server.
  void FailMember(const std::string& label_dot_member);
  void FailServer(const std::string& server);
  // The answer of RaiseApplicationWindow (false by default: no such window).
  void SetWindowPresent(bool present) { window_present_ = present; }

  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Calls whose text begins with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  ObjectPtr GetInstance(const std::string& server, bool create) override;
  ObjectPtr CreateInstance(const std::string& server) override;
  bool RaiseApplicationWindow(const std::string& title_prefix, const std::string& program) override;

  // For FakeObject: logs a call and says whether it is to fail.
  bool RecordCall(const std::string& member_key, const std::string& call);

 private:
  ObjectPtr Instance(const std::string& server, const std::string& call);

  std::map<std::string, std::shared_ptr<FakeObject>> servers_;
  std::set<std::string> failing_members_;
  std::set<std::string> failing_servers_;
  std::vector<std::string> calls_;
  bool window_present_ = false;
};

}  // namespace kordal::automation
