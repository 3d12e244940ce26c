// A concept's parameters as the calculation reads them: the VCP text of a key ("Frt:TpRtr"), blank
// when the concept has none. The run answers from the payroll-rules library's snapshot of VCP for
// the concept in hand (state/concept_param.h); a test or an explanation from a table of its own.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavir {

class ConceptParams {
 public:
  virtual ~ConceptParams() = default;
  // The text of `key` (the key's case counts); blank when unset. Valid while the parameters are.
  virtual const std::string& Get(std::string_view key) const = 0;
};

// Parameters held in a table of their own.
class ConceptParamTable : public ConceptParams {
 public:
  ConceptParamTable() = default;
  ConceptParamTable(std::initializer_list<std::pair<const std::string, std::string>> values)
      : values_(values) {}
  void Set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
  const std::string& Get(std::string_view key) const override {
    static const std::string kUnset;
    auto it = values_.find(key);
    return it == values_.end() ? kUnset : it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace tavir
