#pragma once
#include "PaintedText.h"
#include "TempDir.h"
#include "hexdump/THexDump.h"

#include <QApplication>
#include <QFont>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorlix::test {

// A shown dump with a fixed font and three distinct column colours, sized in cells.
class HexDumpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dump = std::make_unique<THexDump>();
        dump->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        dump->SetAddressColor(QColor(128, 0, 0));
        dump->SetHexDataColor(QColor(0, 0, 0));
        dump->SetAnsiCharColor(QColor(0, 0, 128));
        dump->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dump.get()));
        SetClientCells(74, 10); // 16 bytes per line
    }

    // Makes the client area `columns` cells wide and `rows` rows (plus `extraPixels`) high.
    void SetClientCells(int columns, int rows, int extraPixels = 0)
    {
        const int frameW = dump->width() - dump->viewport()->width();
        const int frameH = dump->height() - dump->viewport()->height();
        dump->resize(columns * dump->CellWidth() + frameW, rows * dump->RowHeight() + extraPixels + frameH);
        QApplication::processEvents();
    }

    std::string File(const std::string& name, const std::string& content) { return dir.write(name, content); }

    std::map<int, PaintedRow> Rows() const { return PaintedRows(*dump); }

    static std::string Bytes(int count, int first = 0)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s.push_back(char((first + i) & 0xFF));
        return s;
    }

    TempDir dir;
    std::unique_ptr<THexDump> dump;
};

} // namespace vorlix::test
