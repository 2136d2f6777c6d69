#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QFont>
#include <QWidget>

class QLabel;

namespace orvane {

class AppStatusView;

// Whether BetterDisplay runs, above a note that lists the BetterDisplay
// settings the app changes.
class BetterDisplayStatusView : public QWidget {
    Q_OBJECT
public:
    explicit BetterDisplayStatusView(QWidget *parent = nullptr, Workspace &workspace = Workspace::shared());

    AppStatusView *status() const { return m_status; }
    QLabel *note() const { return m_note; }

    static QString noteText();
    // Small secondary text, from the body font and palette.
    static QFont captionFont(const QFont &body);
    static QColor secondaryColor(const QPalette &palette);

private:
    AppStatusView *m_status;
    QLabel *m_note;
};

} // namespace orvane
