/*
 * Builds settings controls tied to stored keys. A user's action writes the key, and a subscription
 * to the key's changes brings the control up to date. StepperControl therefore never edits its
 * number in the click handlers: refresh reads the key again and sets the text and both buttons
 * from it.
 */
#include "Helpers/SettingsRows.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

#include <limits>

namespace orvane {

int steppedValue(int value, int step)
{
    // Compares with the limit minus the step, because adding first could overflow, which is
    // undefined for int. With step 1, 2147483647 stays where it is.
    if (step > 0 && value > std::numeric_limits<int>::max() - step)
        return std::numeric_limits<int>::max();
    if (step < 0 && value < std::numeric_limits<int>::min() - step)
        return std::numeric_limits<int>::min();
    return value + step;
}

QString literalButtonText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

KeyToggle::KeyToggle(const Key<bool> &key, const QString &label, QWidget *parent)
    : QCheckBox(literalButtonText(label), parent), m_key(key)
{
    setObjectName(key.name());
    setChecked(m_key.get());
    // The comparison keeps a change from elsewhere from echoing: setChecked emits toggled, and
    // when the key already holds that value nothing is written back.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (m_key.get() != on)
            m_key.set(on);
    });
    // Not blocked: what follows the switch follows a change from elsewhere too.
    m_changes = m_key.changes().subscribe([this](bool on) { setChecked(on); });
}

namespace {
QString mainText(const char *english)
{
    return QCoreApplication::translate("Orvane", english);
}

QPushButton *stepButton(const QString &title, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    // Clicking a step button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

StepperControl::StepperControl(const Key<int> &key, Ends ends, bool showValue, int width, QWidget *parent)
    : QWidget(parent),
      m_key(key),
      m_ends(ends),
      m_minus(stepButton(mainText("-"), this)),
      m_plus(stepButton(mainText("+"), this))
{
    setObjectName(key.name());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_minus);
    if (showValue) {
        m_value = stepButton(QString(), this);
        m_value->setFlat(true);
        // Room for two digits and the button's own margins: a value is never cut.
        m_value->setMinimumWidth(m_value->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8);
        layout->addWidget(m_value);
    }
    layout->addWidget(m_plus);
    setFixedWidth(width);
    // Steps from the same reading that refresh displays, so the result is one away from the number
    // on show.
    connect(m_minus, &QPushButton::clicked, this, [this] { m_key.set(steppedValue(m_key.unbounded(), -1)); });
    connect(m_plus, &QPushButton::clicked, this, [this] { m_key.set(steppedValue(m_key.unbounded(), +1)); });
    // This first valueShown goes out during construction, before outside code can connect to it.
    refresh();
    m_changes = m_key.changes().subscribe([this](int) { refresh(); });
}

void StepperControl::refresh()
{
    const int value = m_key.unbounded();
    if (m_value)
        m_value->setText(mainText("%lld").replace("%lld", QLocale().toString(value)));
    // Tests for equality, not for a range: with ends 0 and 10, a stored 12 leaves both buttons
    // enabled and can be stepped back down.
    m_minus->setEnabled(value != m_ends.lowest);
    m_plus->setEnabled(value != m_ends.highest);
    emit valueShown(value);
}

QWidget *labelledRow(QWidget *label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes row the parent of both widgets, so they are destroyed with it.
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(control);
    return row;
}

} // namespace orvane
