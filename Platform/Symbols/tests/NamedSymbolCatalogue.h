#pragma once

#include "Platform/Symbols/SymbolCatalogue.h"

namespace orvane {

// Icons that only carry their symbol's name (QIcon::name()); the
// names asked for are kept in order.
class NamedSymbolCatalogue final : public SymbolCatalogue {
public:
    QIcon image(const QString &symbolName) const override;
    mutable QStringList requested;
};

} // namespace orvane
