/*
 * Turns a stop into a thrown RunStopped: a plain message passes through unchanged, while a refusal
 * is first worded from its Status, an absent table or statement leaving no extra blank.
 */
#include "outside/base/stop.h"

namespace tavir {

void StopRun(const std::string& message, Fault fault) {
  throw RunStopped(message, false, "", fault);
}

std::string RefusalMessage(const Status& refusal, std::string_view table,
                           std::string_view statement) {
  std::string message = std::to_string(refusal.code);
  if (!table.empty()) message.append(" ").append(table);
  message.append(" ").append(refusal.text);
  if (!statement.empty()) message.append(" ").append(statement);
  return message;
}

void StopOnRefusal(const Status& refusal, std::string_view table, std::string_view statement) {
  // The message names only a table given here; the refusal's own table is the fallback for table()
  // alone.
  throw RunStopped(RefusalMessage(refusal, table, statement), true,
                   std::string(table.empty() ? refusal.table : table), refusal.fault);
}

}  // namespace tavir
