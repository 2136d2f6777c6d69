#pragma once

#include "Platform/Settings/Key.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QObject;
class QWidget;

namespace orvane {

// Small pieces the app's own settings pages and onboarding share.

// A text as the pages show their inline Markdown: **bold**, *italic* and
// the entity &rarr; (→); everything else stays plain text.
QString inlineMarkdownToHtml(const QString &text);
QLabel *markdownLabel(const QString &text, QWidget *parent = nullptr);

// An address set in the build: none when empty or not a web address.
std::optional<QUrl> configuredURL(const char *address);

// Check boxes bound to bool keys: each writes its key when the user flips it,
// and redraw() shows the stored values again without writing.
class KeyToggles {
public:
    QCheckBox *add(const Key<bool> &key, const QString &label, QObject *context);
    void redraw();

private:
    std::vector<std::pair<QCheckBox *, const Key<bool> *>> m_toggles;
};

} // namespace orvane
