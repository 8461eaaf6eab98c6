#pragma once
// The real main window searching real folder trees in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "WindowParts.h"
#include "XdgHome.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/CriteriaPanel.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/SearchCommand.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/TfrmVorlix.h"
#include "search/Tmfs.h"

namespace vorlix::test {

class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every message is answered at once and remembered.
        MsgDialogHook = [this](TMsgBox& box) -> std::optional<uint16_t> {
            messages.push_back(box.text());
            return mrOk;
        };
    }
    void TearDown() override { MsgDialogHook = nullptr; }

    std::unique_ptr<TfrmVorlix> Open()
    {
        auto w = std::make_unique<TfrmVorlix>(program, std::string());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Searches the tree (or a folder of it) by clicking "Dateien suchen".
    void Search(TfrmVorlix& w, const std::string& rel = {})
    {
        const std::string folder = rel.empty() ? tree.path() : tree / rel;
        EXPECT_TRUE(Parts(w).JamShellTree1->SetSelectedFolder(folder));
        Parts(w).ToolButton2->click();
    }

    // Runs the search and holds its walk at the first step where holdAt says so
    // (asked on the walk's threads); `during` runs on the window's thread while
    // the walk is held there, and the walk goes on when it returns.
    void SearchHeldAt(TfrmVorlix& w, const std::function<bool(const SearchStep&)>& holdAt,
                      const std::function<void()>& during, const std::string& rel = {})
    {
        RunHeldAt(w, holdAt, during, [&] { Search(w, rel); });
    }

    // The same for a run that start begins (a search, or one within the hits).
    void RunHeldAt(TfrmVorlix& w, const std::function<bool(const SearchStep&)>& holdAt,
                   const std::function<void()>& during, const std::function<void()>& start)
    {
        auto* command = w.findChild<vorlix::SearchCommand*>();
        ASSERT_NE(command, nullptr);
        std::mutex mutex;
        std::condition_variable cv;
        bool held = false, released = false;
        command->OnSearchStep = [&](const SearchStep& step) {
            std::unique_lock lock(mutex);
            if (held || released || !holdAt(step))
                return;
            held = true;
            cv.wait(lock, [&] { return released; });
        };
        auto release = [&] {
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            cv.notify_all();
        };
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            {
                std::lock_guard lock(mutex);
                if (!held || released)
                    return;
            }
            timer.stop();
            during();
            release();
        });
        timer.start();
        start();
        timer.stop();
        release(); // also when the walk never got there
        command->OnSearchStep = nullptr;
        EXPECT_TRUE(held) << "the walk never came to the step to hold at";
    }

    // Full paths of the hits relative to the tree, sorted.
    std::vector<std::string> Hits(const TfrmVorlix& w) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < w.Store()->Count(); ++i)
            out.push_back(w.Store()->GetFullPath(i).substr(tree.path().size() + 1));
        std::sort(out.begin(), out.end());
        return out;
    }

    // The text of a cell as the list shows it.
    static std::string Cell(const TfrmVorlix& w, int row, int column)
    {
        return Parts(w).lv1Model->index(row, column).data().toString().toStdString();
    }

    XdgHome home;
    std::string program = home.dir() / "bin/vorlix";
    TempDir tree;
    std::vector<QString> messages;
};

} // namespace vorlix::test
