#include "platform/automation/fake_automation.h"

#include <utility>

namespace kordal::automation {
namespace {

std::string Listed(const Arguments& arguments) {
  std::string text;
  for (const Variant& argument : arguments) {
    if (!text.empty()) text += ", ";
    text += Describe(argument);
  }
  return text;
}

FakeObject::Answer Fixed(Variant value) {
  return [value = std::move(value)](const Arguments&) -> Result { return value; };
}

}  // namespace

FakeObject::FakeObject(FakeAutomation& automation, std::string label)
    : automation_(automation), label_(std::move(label)) {}

void FakeObject::SetProperty(const std::string& name, Variant value) { properties_[name] = Fixed(std::move(value)); }
void FakeObject::SetPropertyAnswer(const std::string& name, Answer answer) { properties_[name] = std::move(answer); }
void FakeObject::SetMethod(const std::string& name, Variant result) { methods_[name] = Fixed(std::move(result)); }
void FakeObject::SetMethodAnswer(const std::string& name, Answer answer) { methods_[name] = std::move(answer); }

std::optional<Variant> FakeObject::PutValue(const std::string& name) const {
  const auto found = put_values_.find(name);
  if (found == put_values_.end()) return std::nullopt;
  return found->second;
}

Result FakeObject::Answered(const std::map<std::string, Answer>& members, const std::string& name,
                            const Arguments& arguments) {
  const std::string key = label_ + "." + name;
  if (automation_.RecordCall(key, key + "(" + Listed(arguments) + ")")) return std::nullopt;
  const auto found = members.find(name);
  if (found == members.end()) return std::nullopt;
  return found->second(arguments);
}

Result FakeObject::GetProperty(const std::string& name, const Arguments& arguments) {
  return Answered(properties_, name, arguments);
}

Result FakeObject::CallMethod(const std::string& name, const Arguments& arguments) {
  return Answered(methods_, name, arguments);
}

bool FakeObject::PutProperty(const std::string& name, const Variant& value) {
  const std::string key = label_ + "." + name;
  if (automation_.RecordCall(key, key + " = " + Describe(value))) return false;
  put_values_[name] = value;
  return true;
}

std::shared_ptr<FakeObject> FakeAutomation::AddServer(const std::string& server) {
  auto object = std::make_shared<FakeObject>(*this, server);
  servers_[server] = object;
  return object;
}

std::shared_ptr<FakeObject> FakeAutomation::NewObject(const std::string& label) {
  return std::make_shared<FakeObject>(*this, label);
}

void FakeAutomation::FailMember(const std::string& label_dot_member) { failing_members_.insert(label_dot_member); }
void FakeAutomation::FailServer(const std::string& server) { failing_servers_.insert(server); }

std::vector<std::string> FakeAutomation::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls_)
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  return found;
}

bool FakeAutomation::RecordCall(const std::string& member_key, const std::string& call) {
  calls_.push_back(call);
  return failing_members_.count(member_key) != 0;
}

ObjectPtr FakeAutomation::Instance(const std::string& server, const std::string& call) {
  calls_.push_back(call);
  if (failing_servers_.count(server) != 0) return nullptr;
  const auto found = servers_.find(server);
  return found == servers_.end() ? nullptr : found->second;
}

ObjectPtr FakeAutomation::GetInstance(const std::string& server, bool create) {
  return Instance(server, "GetInstance(\"" + server + "\", " + (create ? "true" : "false") + ")");
}

ObjectPtr FakeAutomation::CreateInstance(const std::string& server) {
  return Instance(server, "CreateInstance(\"" + server + "\")");
}

bool FakeAutomation::RaiseApplicationWindow(const std::string& title_prefix, const std::string& program) {
  calls_.push_back("RaiseApplicationWindow(\"" + title_prefix + "\", \"" + program + "\")");
  return window_present_;
}

}  // namespace kordal::automation
