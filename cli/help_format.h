// The help's formatter: CLI11's help pages with their labels in Spanish.
#pragma once

#include <memory>

namespace CLI {
class Formatter;
}

namespace tavir {

std::shared_ptr<CLI::Formatter> SpanishFormatter();

}  // namespace tavir
