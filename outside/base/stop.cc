#include "outside/base/stop.h"

namespace tavir {

void StopRun(const std::string& message) { throw RunStopped(message); }

void StopOnRefusal(const Status& refusal, std::string_view table, std::string_view statement) {
  std::string message = std::to_string(refusal.code);
  if (!table.empty()) message.append(" ").append(table);
  message.append(" ").append(refusal.text);
  if (!statement.empty()) message.append(" ").append(statement);
  StopRun(message);
}

}  // namespace tavir
