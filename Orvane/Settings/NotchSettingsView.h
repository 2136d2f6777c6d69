#pragma once

#include "Async/Subscription.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QSpinBox;

namespace orvane {

class DynamicWidthSettingsView;
template <class T>
class Key;

// The settings window's notch page: the close button on hover, the screen
// with a notch for now playing, the top bar's height for the virtual notch
// of plain screens, a width adjustment of -10 … 10 points for a measured
// notch, and the panel's dynamic or fixed width. Every control writes its
// setting at once and shows the stored value.
class NotchSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit NotchSettingsView(QWidget *parent = nullptr);

    QCheckBox *toggle(const QString &key) const;
    QSpinBox *sizeAdjustment() const { return m_adjustment; }
    DynamicWidthSettingsView *dynamicWidth() const { return m_dynamicWidth; }

private:
    void redraw();

    std::vector<std::pair<QCheckBox *, const Key<bool> *>> m_toggles;
    QSpinBox *m_adjustment;
    DynamicWidthSettingsView *m_dynamicWidth;
    Subscription m_changes;
};

} // namespace orvane
