#pragma once

#include "Platform/Settings/Key.h"

#include <QCheckBox>
#include <QWidget>

class QPushButton;

namespace orvane {

// One step of a stepper: value + step, held at the ends of the integer range.
int steppedValue(int value, int step);

// A settings row's toggle bound to a Bool key: a click writes the key at
// once, and a change of the key from anywhere shows.
// A text as a button shows it: an "&" stays an "&" rather than becoming the
// underline of a keyboard shortcut.
QString literalButtonText(QString text);

class KeyToggle : public QCheckBox {
    Q_OBJECT
public:
    KeyToggle(const Key<bool> &key, const QString &label, QWidget *parent = nullptr);

private:
    Key<bool> m_key;
    Subscription m_changes;
};

// "-" and "+" buttons (and, with showValue, the number between them that
// does nothing when pressed) that step an integer key by one. Each button is
// disabled only while the stored value is exactly at its end; a value from
// elsewhere shows as it is and stays steppable, and steps never wrap.
class StepperControl : public QWidget {
    Q_OBJECT
public:
    struct Ends {
        int lowest;
        int highest;
    };
    StepperControl(const Key<int> &key, Ends ends, bool showValue, int width, QWidget *parent = nullptr);

    QPushButton *minus() const { return m_minus; }
    QPushButton *plus() const { return m_plus; }
    QPushButton *value() const { return m_value; }

signals:
    void valueShown(int value);

private:
    void refresh();

    Key<int> m_key;
    Ends m_ends;
    QPushButton *m_minus;
    QPushButton *m_value = nullptr;
    QPushButton *m_plus;
    Subscription m_changes;
};

// A row of a label, space and a control.
QWidget *labelledRow(QWidget *label, QWidget *control, QWidget *parent);

} // namespace orvane
