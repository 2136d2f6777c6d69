#pragma once

#include "Async/Subscription.h"
#include "Platform/Workspace/Workspace.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

// A settings row that says whether an outside app runs: a green or red dot
// and "<name> is running" / "<name> is not running". While shown it follows
// the app and hands every state to onChange before showing it.
class AppStatusView : public QWidget {
    Q_OBJECT
public:
    AppStatusView(QString bundleID, QString name, std::function<void(bool)> onChange, QWidget *parent = nullptr,
                  Workspace &workspace = Workspace::shared());

    const QString &bundleID() const { return m_bundleID; }
    const QString &name() const { return m_name; }
    bool isRunning() const { return m_isRunning; }
    QString text() const;
    QColor dotColor() const;

    static QString text(const QString &name, bool isRunning);
    static QColor dotColor(bool isRunning);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Dot;
    void setRunning(bool running);

    QString m_bundleID;
    QString m_name;
    std::function<void(bool)> m_onChange;
    Workspace *m_workspace;
    bool m_isRunning = false;
    Dot *m_dot;
    QLabel *m_label;
    Subscription m_task;
};

} // namespace orvane
