// The environment variables a program reads, behind a small interface so that
// tests can supply their own. Values are code page 850 texts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of a variable, or nothing when it is not set.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The process environment, converted from UTF-8.
class HostEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override;
};

// A fixed set of variables, for tests.
class MapEnvironment : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(const std::map<std::string, std::string>& vars) : vars_(vars.begin(), vars.end()) {}
  void set(const std::string& name, const std::string& value) { vars_[name] = value; }
  void unset(const std::string& name) { vars_.erase(name); }
  std::optional<std::string> get(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace dos
