#pragma once
// The one stand-in of the desktop tests: no file manager runs on a test machine's
// session bus, so this one records what it is asked and answers as told, at once.
#include <QStringList>

#include "desktop/FileManagerBus.h"

namespace vorlix::test {

struct FileManagerLog {
    QStringList shown;      // URIs of ShowItems, call after call
    QStringList properties; // URIs of ShowItemProperties
};

class RecordingFileManager : public FileManagerBus {
public:
    RecordingFileManager(FileManagerLog& log, bool answers)
        : log_(log)
        , answers_(answers)
    {
    }
    void ShowItems(const QStringList& uris, Answered answered) override
    {
        log_.shown += uris;
        answered(answers_);
    }
    void ShowItemProperties(const QStringList& uris, Answered answered) override
    {
        log_.properties += uris;
        answered(answers_);
    }

private:
    FileManagerLog& log_;
    bool answers_;
};

} // namespace vorlix::test
