#pragma once
// A D-Bus bus daemon of the test's own (no service files, so nothing is started
// on demand), and a file manager on it that takes calls and answers them only
// when told.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include "TempDir.h"

namespace vorlix::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start; Why then says why.
    const QString& Address() const { return address_; }
    const QString& Why() const { return why_; }
    // A connection of its own to the bus under this name.
    QDBusConnection Connect(const QString& name);

private:
    TempDir dir_;
    QProcess daemon_;
    QString address_;
    QString why_;
    QStringList connections_;
};

// org.freedesktop.FileManager1 on a bus: counts the calls and answers each at
// once, or holds it unanswered until AnswerHeld.
class HeldFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Registers itself on bus; false when the name or the object is taken.
    bool Serve(QDBusConnection bus);

    bool answers = false;
    int calls = 0;
    // Answers the calls held so far, late.
    void AnswerHeld();

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    void take();

    QDBusConnection bus_{QString()};
    QList<QDBusMessage> held_;
};

} // namespace vorlix::test
