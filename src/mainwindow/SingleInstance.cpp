#include "mainwindow/SingleInstance.h"

#include <QSocketNotifier>

namespace vorlix {

SingleInstance::SingleInstance(std::string name, QObject* parent)
    : QObject(parent)
    , guard_(std::move(name))
{
}

bool SingleInstance::Listen()
{
    const int fd = guard_.Listen();
    if (fd < 0)
        return false;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    for (int fd = guard_.Accept(); fd >= 0; fd = guard_.Accept()) {
        auto* reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd] {
            const InstanceGuard::Word word = InstanceGuard::ReadWord(fd);
            if (word == InstanceGuard::Word::NotYet)
                return;
            if (word == InstanceGuard::Word::Raise)
                emit ActivationRequested();
            reader->setEnabled(false);
            reader->deleteLater();
            InstanceGuard::Hangup(fd);
        });
    }
}

} // namespace vorlix
