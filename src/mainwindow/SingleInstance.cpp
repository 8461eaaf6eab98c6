#include "mainwindow/SingleInstance.h"

#include <memory>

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
        auto received = std::make_shared<std::string>();
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd, received] {
            const InstanceGuard::Request request = InstanceGuard::ReadRequest(fd, *received);
            if (request.kind == InstanceGuard::Request::Kind::NotYet)
                return;
            reader->setEnabled(false);
            reader->deleteLater();
            InstanceGuard::Hangup(fd);
            if (request.kind == InstanceGuard::Request::Kind::Raise)
                emit ActivationRequested();
            else if (request.kind == InstanceGuard::Request::Kind::Open)
                emit OpenRequested(request.path);
        });
    }
}

} // namespace vorlix
