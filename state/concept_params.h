// A concept's parameters as the calculation reads them: the VCP text of a key ("Frt:TpRtr"), blank
// when the concept has none. The run answers from the payroll-rules library's snapshot of VCP for
// the concept in hand, each concept's resolved once per run (ResolvedConceptParams below); a test
// or an explanation from a table of its own.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace tavir {

class PayrollRules;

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

// The parameters of one concept of the run, resolved once per run: a key's text is found on its
// first asking and kept, so that the steps, which ask every employee the same keys (constants),
// find it again by the key's address without looking a text up. Answers as VARCPTGEN does
// (PayrollRules::ConceptParameter) while the rules' snapshot stays as it is; a copy keeps what
// was found, and each thread asks its own copy.
class ResolvedConceptParams : public ConceptParams {
 public:
  ResolvedConceptParams(const PayrollRules& rules, std::string_view concepto)
      : rules_(&rules), concepto_(concepto) {}
  const std::string& Get(std::string_view key) const override;
  // Whether these are the parameters of `concepto` (trailing blanks ignored) by `rules`.
  bool For(const PayrollRules& rules, std::string_view concepto) const;

 private:
  // One key found: its address and text, and its value.
  struct Found {
    const char* address = nullptr;
    std::string key;
    const std::string* value = nullptr;
  };
  const PayrollRules* rules_;
  std::string concepto_;
  mutable std::array<Found, 64> found_;  // by the key's address
};

}  // namespace tavir
