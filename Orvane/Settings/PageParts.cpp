/*
 * Turns light Markdown into rich-text labels, checks configured addresses and keeps check boxes in
 * step with bool keys.
 */
#include "Orvane/Settings/PageParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace orvane {

QString inlineMarkdownToHtml(const QString &text)
{
    // Escaping comes first, so markup in the text stays visible text and only the tags added below
    // take effect. It also turns "&rarr;" into "&amp;rarr;", the form replaced next.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("&amp;rarr;"), QStringLiteral("→"));
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    static const QRegularExpression italic(QStringLiteral(R"(\*(.+?)\*)"));
    // Bold goes before italic: the italic pattern would otherwise match inside "**a**" and leave
    // "<i>*a</i>*".
    html.replace(bold, QStringLiteral("<b>\\1</b>"));
    html.replace(italic, QStringLiteral("<i>\\1</i>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

QLabel *markdownLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(inlineMarkdownToHtml(text), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

std::optional<QUrl> configuredURL(const char *address)
{
    const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return std::nullopt;
    return url;
}

QCheckBox *KeyToggles::add(const Key<bool> &key, const QString &label, QObject *context)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(key.name());
    // The connection ends with context, but the key is captured by reference and must outlive the
    // box.
    QObject::connect(box, &QCheckBox::toggled, context, [&key](bool on) { key.set(on); });
    m_toggles.emplace_back(box, &key);
    return box;
}

void KeyToggles::redraw()
{
    for (auto &[box, key] : m_toggles) {
        // Keeps showing a stored value from writing it again.
        const QSignalBlocker quiet(box);
        box->setChecked(key->get());
    }
}

} // namespace orvane
