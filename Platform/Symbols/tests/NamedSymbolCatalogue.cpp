/*
 * Notes each requested name, then answers from drawnIcon(), bypassing the icon theme.
 */
#include "Platform/Symbols/tests/NamedSymbolCatalogue.h"

namespace orvane {

QIcon NamedSymbolCatalogue::image(const QString &symbolName) const
{
    requested << symbolName;
    return Symbols::drawnIcon(symbolName);
}

} // namespace orvane
